#pragma once

#include <cstddef>
#include <cstdint>

// One entry of a ranking list as the ranking service sends it and the ranking manager keeps
// it (72 bytes, little-endian, copied unchanged): the player's name, home region, league,
// rank, character, rating, position, league mark and icon. The name comes from outside: it
// fills its 36 bytes without a terminator of its own when it is long.
struct RankingListEntry {
    static constexpr int kNameUnits = 18;

    char16_t name[kNameUnits];
    int32_t homeRegion;       // 0 none, 1-47 prefectures, 48-182 other regions
    int32_t league;           // the affiliation, 0-15
    int32_t rank;             // the dan
    int32_t character;
    int32_t rating;
    int32_t position;         // place in the ranking
    uint8_t leagueMark;       // non-zero: marked
    uint8_t leagueMarkType;   // 0-5
    uint8_t iconPicture;
    uint8_t iconFrame;
    uint8_t iconBackground;
    uint8_t unread[7];
};
static_assert(sizeof(RankingListEntry) == 72, "a ranking list entry is 72 bytes");
static_assert(offsetof(RankingListEntry, homeRegion) == 0x24);
static_assert(offsetof(RankingListEntry, rating) == 0x34);
static_assert(offsetof(RankingListEntry, position) == 0x38);
static_assert(offsetof(RankingListEntry, leagueMark) == 0x3C);
static_assert(offsetof(RankingListEntry, iconPicture) == 0x3E);
static_assert(offsetof(RankingListEntry, iconFrame) == 0x3F);
static_assert(offsetof(RankingListEntry, iconBackground) == 0x40);
