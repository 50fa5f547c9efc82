#pragma once

#include <cstddef>
#include <cstdint>

// The player table: the persistent data of up to four players at this cabinet. Each entry
// is one player's save layout: a user id, the game, network and system sections and two
// display names. Entry 0 is the local player whose data the start-up loads or creates.
// The sections live in memory for the run of the program; entry 0 is also stored in the
// data folder (PlayerSaveFile.h) so that a profile survives a restart.

// One of the three decoration records of the game section (one per rule).
struct DecorationSetting {
    int16_t fieldPattern;
    int16_t drawnBackground;  // the stage a random choice drew last
    int16_t pieceSkin;
    int16_t drawnSkin;        // the skin a random choice drew last
    int32_t background;
    int32_t alternate;
    uint8_t enabled;
    uint8_t voicesOn;
    uint8_t flags;  // bit 0: a random stage background each match, bit 3: random music
    uint8_t pad19;
};
static_assert(sizeof(DecorationSetting) == 20, "a decoration record is 20 bytes");
constexpr uint8_t kDecorationRandomBackground = 1u << 0;
constexpr uint8_t kDecorationRandomSkin = 1u << 1;
constexpr uint8_t kDecorationRandomMusic = 1u << 3;

// The three decoration records lie in this order: the classic rule's, the Blaze rule's and
// the third rule's.
constexpr int kDecorationClassic = 0;
constexpr int kDecorationBlaze = 1;
constexpr int kDecorationThird = 2;
// The decoration record of a match rule (0 Blaze, 1 classic); -1 for a rule without one.
constexpr int decorationRecordOfRule(int rule)
{
    return rule == 0 ? kDecorationBlaze : rule == 1 ? kDecorationClassic : -1;
}

// The game section: profile, decoration and the trophy counters and unlock dates.
struct PlayerSaveGame {
    static constexpr uint32_t kProfileOptionBits = 0xFu << 9;  // the four basic options, on
    static constexpr int kTrophies = 42;

    uint8_t reserved0[68];
    uint32_t noticeBits;     // notices a screen shows once: bit 8 the main menu's
    uint32_t profileFlags;   // bits 0-7 character, 8 home region set, 9-12 options, 13+ key layout
    uint32_t profileFlags2;  // bit 0 decoration initialised, 7-14 icon, 15-22 background, 23-30 frame
    DecorationSetting decoration[3];  // kDecorationClassic, kDecorationBlaze, kDecorationThird
    // Endless play's best run per rule (0 Blaze, 1 classic), 16 bytes each (src/solo/EndlessRules.h).
    uint8_t endlessRecords[2][16];
    uint8_t reserved172[4];
    uint8_t trophyKind1;          // two 4-bit halves
    uint8_t trophyKinds2to5;
    uint16_t trophyKinds6to10[5];
    uint8_t trophySmall[8];       // kinds 11, 12, 13, 14-16, 17-19, 20-22, 23-25, 26-28
    uint16_t trophyKinds29to31;
    uint8_t trophyKinds32to34;
    uint8_t trophyKinds35to37;
    uint32_t trophyKinds38to41;
    uint32_t trophyDates[kTrophies];  // 0 = locked
    uint8_t reserved372[2048 - 372];
};
static_assert(sizeof(PlayerSaveGame) == 2048, "the game section is 2048 bytes");
static_assert(offsetof(PlayerSaveGame, noticeBits) == 68);
static_assert(offsetof(PlayerSaveGame, profileFlags) == 72);
static_assert(offsetof(PlayerSaveGame, profileFlags2) == 76);
static_assert(offsetof(PlayerSaveGame, decoration) == 80);
static_assert(offsetof(PlayerSaveGame, endlessRecords) == 140);
static_assert(offsetof(PlayerSaveGame, trophyKind1) == 176);
static_assert(offsetof(PlayerSaveGame, trophyKinds2to5) == 177);
static_assert(offsetof(PlayerSaveGame, trophyKinds6to10) == 178);
static_assert(offsetof(PlayerSaveGame, trophySmall) == 188);
static_assert(offsetof(PlayerSaveGame, trophyKinds29to31) == 196);
static_assert(offsetof(PlayerSaveGame, trophyKinds32to34) == 198);
static_assert(offsetof(PlayerSaveGame, trophyKinds35to37) == 199);
static_assert(offsetof(PlayerSaveGame, trophyKinds38to41) == 200);
static_assert(offsetof(PlayerSaveGame, trophyDates) == 204);

// One of the two ranking caches of the network section: the last ranking list the player
// was shown (names cut to 16 characters) and the player's own value in it.
struct RankingCache {
    static constexpr int kEntries = 20;
    static constexpr int kNameUnits = 17;

    char16_t names[kEntries][kNameUnits];
    uint16_t values[kEntries];
    uint8_t bytes[kEntries];
    uint32_t rankingId;
    uint32_t ownValue;
    uint16_t count;
    uint16_t ownIndex;
};
static_assert(sizeof(RankingCache) == 752, "a ranking cache is 752 bytes");
static_assert(offsetof(RankingCache, values) == 680);
static_assert(offsetof(RankingCache, rankingId) == 740);

// The network section. Most of it belongs to the my-data screens and the online services;
// the start-up writes the values named here.
struct PlayerSaveNet {
    RankingCache rankingCaches[2];  // 0, 752: lists 0-1 and lists 2-3 of the ranking screens
    uint8_t reserved1504[8];
    uint16_t rating;          // 1512
    uint16_t value1514;
    uint16_t value1516;
    uint8_t league;           // 1518, 1-15
    uint8_t reserved1519[1];
    uint32_t value1520;
    uint8_t hometownPrefecture;  // 1524, 1-47 or 0
    uint8_t hometownRegion;      // 1525, 48-182 or 0
    uint8_t value1526[2];
    uint8_t onlineFlags;         // 1528, bit 0 a rated match is open (its disconnect penalty
                                 // is pending), bit 1 the top of the league or rating 9999
    uint8_t penaltyPoints;       // 1529, disconnect-penalty points
    uint8_t reserved1530[10];
    uint16_t secondRating;    // 1540
    // The rated-match record (the counters stop at their limits: 65535, or 9999 for the
    // career and club counts).
    uint16_t ratedMatches;    // 1542
    uint16_t ratedWins;       // 1544
    uint16_t ratedLosses;     // 1546
    uint8_t leagueByte;       // 1548
    uint8_t bestTier;         // 1549, 0-5
    uint16_t careerWins;      // 1550
    uint16_t careerMatches;   // 1552
    uint16_t clubWins;        // 1554
    uint16_t clubMatches;     // 1556
    uint16_t winStreak;       // 1558
    uint8_t reserved1560[4];
    uint32_t flags1564;       // bit 0 set for a new player
    uint8_t reserved1568[32];
    uint32_t value1600;
    uint8_t reserved1604[4];
    uint32_t value1608;
    // The replay-list manager's cache of the station's ranking pages.
    uint32_t radioStamp;         // 1612, packed local time of the last refresh
    uint8_t radioRecentPages[3]; // 1616, most recent first
    uint8_t radioLastPage;       // 1619
    uint8_t radioRankingTotal;   // 1620, entries the ranking held, at most 255
    uint8_t radioPageCounter;    // 1621, 1-4
    uint8_t radioListIdCounts[2];  // 1622, ids held in each table below, at most 50
    uint8_t reserved1624[1640 - 1624];
    // The standby rooms' greeting picker: the greeting numbers (0-14) most recently chosen,
    // the latest first; 255 marks an empty place.
    uint8_t greetingHistory[15];  // 1640
    uint8_t reserved1655[1656 - 1655];
    // The ranked players whose replays the station's first and second lists were asked
    // for at the last refresh; reused until the next one.
    uint32_t radioListIds[2][50];  // 1656
    uint8_t reserved2056[6424 - 2056];
    int64_t value6424;
    int32_t value6432;
    uint16_t value6436;
    uint8_t value6438;
    uint8_t reserved6439[6640 - 6439];
};
static_assert(sizeof(PlayerSaveNet) == 6640, "the network section is 6640 bytes");
static_assert(offsetof(PlayerSaveNet, rating) == 1512);
static_assert(offsetof(PlayerSaveNet, value1514) == 1514);
static_assert(offsetof(PlayerSaveNet, league) == 1518);
static_assert(offsetof(PlayerSaveNet, value1520) == 1520);
static_assert(offsetof(PlayerSaveNet, hometownPrefecture) == 1524);
static_assert(offsetof(PlayerSaveNet, onlineFlags) == 1528);
static_assert(offsetof(PlayerSaveNet, penaltyPoints) == 1529);
static_assert(offsetof(PlayerSaveNet, ratedLosses) == 1546);
static_assert(offsetof(PlayerSaveNet, secondRating) == 1540);
static_assert(offsetof(PlayerSaveNet, ratedMatches) == 1542);
static_assert(offsetof(PlayerSaveNet, winStreak) == 1558);
static_assert(offsetof(PlayerSaveNet, flags1564) == 1564);
static_assert(offsetof(PlayerSaveNet, value1600) == 1600);
static_assert(offsetof(PlayerSaveNet, value1608) == 1608);
static_assert(offsetof(PlayerSaveNet, radioStamp) == 1612);
static_assert(offsetof(PlayerSaveNet, radioPageCounter) == 1621);
static_assert(offsetof(PlayerSaveNet, radioListIdCounts) == 1622);
static_assert(offsetof(PlayerSaveNet, greetingHistory) == 1640);
static_assert(offsetof(PlayerSaveNet, radioListIds) == 1656);
static_assert(offsetof(PlayerSaveNet, value6424) == 6424);
static_assert(offsetof(PlayerSaveNet, value6432) == 6432);
static_assert(offsetof(PlayerSaveNet, value6436) == 6436);
static_assert(offsetof(PlayerSaveNet, value6438) == 6438);

// The system section.
struct PlayerSaveSystem {
    uint8_t reserved0[8];
    int64_t value8;
    uint8_t reserved16[16];
};
static_assert(sizeof(PlayerSaveSystem) == 32, "the system section is 32 bytes");
static_assert(offsetof(PlayerSaveSystem, value8) == 8);

// One player: the save layout of one user.
struct PlayerTableEntry {
    static constexpr int kNameUnits = 18;  // at most 17 characters and a terminator

    uint64_t userId;  // 0 = free
    PlayerSaveGame game;
    PlayerSaveNet net;
    PlayerSaveSystem system;
    char16_t firstName[kNameUnits];
    char16_t secondName[kNameUnits];
    uint8_t reserved8800[2];
    uint8_t registrationState;
    uint8_t inUse;
    uint8_t reserved8804[4];
};
static_assert(sizeof(PlayerTableEntry) == 8808, "an entry is 8808 bytes");
static_assert(offsetof(PlayerTableEntry, game) == 8);
static_assert(offsetof(PlayerTableEntry, net) == 2056);
static_assert(offsetof(PlayerTableEntry, system) == 8696);
static_assert(offsetof(PlayerTableEntry, firstName) == 8728);
static_assert(offsetof(PlayerTableEntry, secondName) == 8764);
static_assert(offsetof(PlayerTableEntry, registrationState) == 8802);
static_assert(offsetof(PlayerTableEntry, inUse) == 8803);

struct PlayerTable {
    static constexpr int kEntries = 4;
    PlayerTableEntry entries[kEntries];
    int32_t count;  // used entries, 0-4
};

// The table, for the whole process.
extern PlayerTable playerTable;

// Entry 0, the local player's; null before the start-up has made it.
inline PlayerTableEntry* localPlayerEntry() { return playerTable.count > 0 ? &playerTable.entries[0] : nullptr; }

// Count 0 and every user id 0 (the system start-up does this first).
void playerTableClear();

// Add a user: nothing when the table is full or the id is already present (and not 0);
// otherwise the first free entry takes the id, is marked in use, gets the name (at most 17
// characters; null or empty gives empty names) in both name fields and a cleared
// registration state, and the count rises. The name must have been read on the main thread
// (the user table is not safe to read elsewhere); pass null to look it up here, which only
// the main thread may do.
void playerTableAdd(uint64_t userId, const char16_t* name);
void playerTableAdd(uint64_t userId);

// The entry of the user sitting at a player slot (0-3; 4 stands for no user), or the first
// free entry for slot 4 and slots without a user; null when no entry matches.
PlayerTableEntry* playerTableFindBySlot(int32_t slot);

// Reset a game section: all zero, the four basic options on, the decoration defaults.
void playerSaveReset(PlayerSaveGame* game);
// Clear a network section and write a new player's values.
void playerSaveNetDefaults(PlayerSaveNet* net);
// Write the system section's defaults.
void playerSaveSystemDefaults(PlayerSaveSystem* system);
// The start-up's creation of the local player: add the user, reset entry 0's game section,
// the network and system defaults.
void playerSaveCreate(uint64_t userId, const char16_t* name);
