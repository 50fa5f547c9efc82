#pragma once

#include <cstddef>
#include <cstdint>

struct PlayerSaveGame;
struct PlayerSaveNet;

// The player profile matched cabinets exchange and the standby rooms show (64 bytes, laid
// out as it travels).
struct MatchProfile {
    static constexpr int kNameUnits = 18;  // at most 17 characters and a terminator

    char16_t name[kNameUnits];  // 0
    uint8_t character;          // 36, favourite character 0-23
    uint8_t rank;               // 37, 1-59
    uint8_t prefecture;         // 38, home region when it is 1-47, else 0
    uint8_t league;             // 39, 1-15
    uint32_t rankingValue2;     // 40, own value of ranking cache 2
    uint32_t rankingValue1;     // 44, own value of ranking cache 1
    uint16_t rating;            // 48
    uint16_t ratedMatches;      // 50
    uint16_t ratedWins;         // 52
    uint16_t ratedLosses;       // 54
    uint8_t leagueByte;         // 56
    uint8_t topBit;             // 57, the league top or rating 9999 reached
    uint8_t region;             // 58, home region when it is not 1-47, else 0
    uint8_t bestTier;           // 59, 0-5
    uint8_t iconChara;          // 60, 0-155
    uint8_t iconFrame;          // 61, 0-29
    uint8_t iconBg;             // 62, 0-29
    uint8_t zero;               // 63
};
static_assert(sizeof(MatchProfile) == 64, "the profile travels as 64 bytes");
static_assert(offsetof(MatchProfile, character) == 36);
static_assert(offsetof(MatchProfile, rankingValue2) == 40);
static_assert(offsetof(MatchProfile, rating) == 48);
static_assert(offsetof(MatchProfile, leagueByte) == 56);
static_assert(offsetof(MatchProfile, iconChara) == 60);

// The profile bytes 36-63 from the local player's saved data: favourite character, rating and
// its rank, home region (split into its two bytes), league, the rated-match counts, the own
// values of both ranking caches, the top bit, the best tier and the three icon bytes.
void fillProfileFromPlayerData(MatchProfile& profile, const PlayerSaveGame& game, const PlayerSaveNet& net);

// Bring a profile that came from a peer into the ranges the screens and the rating rely on:
// rank 1-59, league 1-15, home region bytes in their halves of 1-182 (else 0), tier 0-5, icon
// picture below 156 and frame and background below 30 (else 0), character below 24 (else 0),
// rating at most 50000, the top bit 0 or 1; the name keeps at most 17 printable units and is
// terminated and zero-padded.
void clampPeerProfile(MatchProfile& profile);

// Copy a UTF-16 name of at most `capacity` units (stopping at a terminator) into `out` of
// `outUnits` units: control characters are dropped, at most outUnits - 1 units are kept, and
// the rest of `out` is zero.
void copyProfileName(char16_t* out, size_t outUnits, const char16_t* name, size_t capacity);
