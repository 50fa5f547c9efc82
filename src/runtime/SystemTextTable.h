#pragma once

// The system texts: 114 entries, each wide and the same text as UTF-8 (the names of the
// computer players and other texts the system itself shows). System initialisation
// (runtime/shell) loads the table; every screen reads it here.

struct SystemTextTable {
    static constexpr int kEntries = 114;
    static constexpr int kWideUnits = 1024;
    static constexpr int kNarrowBytes = 1024;

    char16_t* wide[kEntries] = {};
    char* narrow[kEntries] = {};
};

// The table while it exists (SystemInit..SystemTerm), else null.
extern SystemTextTable* systemTextTable;

// Free the table.
void systemTextFree();
// The wide or UTF-8 text of an entry; null when there is no table or no such entry.
const char16_t* systemTextWide(int index);
const char* systemTextNarrow(int index);
