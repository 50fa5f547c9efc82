/*
 * Frees the shared text table and answers bounds-checked lookups in it.
 */
#include "runtime/SystemTextTable.h"

#include "runtime/Memory.h"

SystemTextTable* systemTextTable = nullptr;

void systemTextFree()
{
    SystemTextTable* table = systemTextTable;
    if (!table) return;
    // Cleared first, so lookups from here on return null and a second call returns early.
    systemTextTable = nullptr;
    for (int i = 0; i < SystemTextTable::kEntries; ++i) {
        memFree(table->wide[i]);
        memFree(table->narrow[i]);
    }
    delete table;
}

const char16_t* systemTextWide(int index)
{
    // Valid indices run from 0 to 113.
    if (!systemTextTable || index < 0 || index >= SystemTextTable::kEntries) return nullptr;
    return systemTextTable->wide[index];
}

const char* systemTextNarrow(int index)
{
    if (!systemTextTable || index < 0 || index >= SystemTextTable::kEntries) return nullptr;
    return systemTextTable->narrow[index];
}
