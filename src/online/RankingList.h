#pragma once

#include <cstddef>
#include <cstdint>

// One ranking list as the ranking screens read it (1460 bytes; a screen's list buffer holds
// four back to back). An entry is 72 bytes: the player name (18 UTF-16 units) first, a u16
// value at 56 (the low half of a 32-bit value) and a byte at 60.
struct RankingList {
    static constexpr int kEntries = 20;
    static constexpr size_t kEntryBytes = 72;
    static constexpr size_t kValueOffset = 56;
    static constexpr size_t kByteOffset = 60;

    uint32_t rankingId;
    uint8_t entries[kEntries][kEntryBytes];
    uint32_t total;
    uint16_t count;
    uint8_t pad1450[2];
    int32_t ownIndex;  // -1 none
    uint8_t result;
    uint8_t pad1457[3];
};
static_assert(sizeof(RankingList) == 1460, "a ranking list is 1460 bytes");
static_assert(offsetof(RankingList, total) == 1444);
static_assert(offsetof(RankingList, count) == 1448);
static_assert(offsetof(RankingList, ownIndex) == 1452);
static_assert(offsetof(RankingList, result) == 1456);
