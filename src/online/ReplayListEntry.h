#pragma once

#include "online/ReplayFormat.h"

#include <cstddef>
#include <cstdint>

// One replay of a downloaded or local replay list: the replay's 368-byte header, in the byte
// order the replay-list manager holds it, and the replay's id.
struct ReplayListEntry {
    Nubi::Replay::ReplayHeader header;
    uint64_t replayId;
};
static_assert(sizeof(ReplayListEntry) == 376, "a list entry is 376 bytes");

// The header bytes the view records read that the replay format does not name for them.
namespace ReplayListBytes {
constexpr size_t kCategory = 0x08;     // 0 none; 1 and 2 the two special categories
constexpr size_t kStateWord = 0x0C;    // low byte: bit 0 already seen, bit 1 kept
constexpr size_t kHiddenByte = 0x10;   // non-zero: shown only with the show-all flag
constexpr size_t kPostedFlag = 0x11;   // non-zero once posted
}

inline uint8_t replayListByte(const ReplayListEntry& entry, size_t offset)
{
    return reinterpret_cast<const uint8_t*>(&entry)[offset];
}
