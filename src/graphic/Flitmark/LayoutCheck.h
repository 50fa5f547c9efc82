#pragma once

#include <cstddef>
#include <cstdint>

// Checks of a layout buffer against its own size. Relocation writes through offsets taken
// from the file, so the container is checked whole before anything is written; the
// records are then walked once, after relocation, so that they are checked exactly as the
// library will read them.

namespace Flitmark {

enum class LayoutState {
    Invalid,   // refused
    Raw,       // as read from disk: relocation still to do
    Relocated, // relocated earlier in this process, over this very address
};

// Header size, chunk extents, relocation table extent, and every relocation entry:
// 8-aligned, inside the file, listed once, not over the header, a chunk header or the
// table itself, and pointing inside the file. A relocated flag is accepted only when every
// listed field already holds an address inside this buffer, so a flag found on disk is
// refused.
LayoutState checkContainer(const uint8_t* buffer, size_t size);

// Add the buffer's address to every listed field and set the relocated flag. Only for a
// buffer that checkContainer found Raw.
void relocateBuffer(uint8_t* buffer, size_t size);

// One walk over every record the library reads, after relocation: every count, index,
// pointer and string is checked against the buffer; cast trees must be acyclic and of
// bounded depth.
bool checkRecords(const uint8_t* buffer, size_t size);

// The deepest cast tree accepted (building a tree recurses once per level).
constexpr int kMaxCastDepth = 256;

} // namespace Flitmark
