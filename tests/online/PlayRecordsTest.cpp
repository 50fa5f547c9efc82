/*
 * Checks what a cabinet keeps about a play and about its operator: the play record with its card
 * player, the disconnect penalty, the match-count limit, the profile copied into the player table,
 * and the four backup records in their files. The code under test works on globals such as
 * arcadePlayState, operatorSettings, playCounters and playerTable, so tests put back a copy, clear
 * the table or reset the records when they finish. The backup tests share one cycle: fill memory,
 * write record files, restart the platform, scribble over memory, then set up and check the
 * records and see which values came back.
 */
#include "support/VynFolderFixture.h"

#include "match/ArcadeRules.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/DisconnectPenaltyRule.h"
#include "online/KestoManager.h"
#include "platform/vyn/VynBackup.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/UserIdManager.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <string>
#include <sys/wait.h>

namespace play_records_test {

namespace {

// Copies four bytes out with memcpy, so the record's type and alignment do not matter; the caller
// must keep offset + 4 within the record. Reading the counters by byte offset lets the tests pin
// their place in the stored layout, which a check by field name would miss.
uint32_t wordAt(const void* record, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(record) + offset, sizeof word);
    return word;
}

// ---- The play record -------------------------------------------------------------------

TEST(PlayRecordsState, ResetClearsThePlayButKeepsTheSavedEntryAndHighFlagBits)
{
    // Fields are first given values that differ from their start values, so one the reset skips
    // shows up. Several start values are not zero: ratings go back to 2000, the rule to 1 and the
    // search step to -1, so clearing the whole record with zeros would fail here.
    ArcadePlayState play;
    play.lives = 3;
    play.playTimer = 100.0f;
    play.saBestScore = play.saBestWins = play.saScore = play.saWins = play.winStreak = 9;
    play.matchSceneFlag = 1;
    play.opponentRating = 4000;
    play.onlineResultValue = 5;
    play.rule = 0;
    play.savedEntry.name[0] = u'Q';
    // With all 32 bits set, the expected 0xFFFFFF00 proves both halves of the rule: the reset
    // clears the low eight bits and leaves the other 24 as they were.
    play.flags = 0xFFFFFFFFu;
    play.cardPlayer.playerId = 123;
    play.cardPlayer.name = u"SOMEBODY";
    play.cardPlayer.classicRating = 30000;
    play.searchStep = 4;
    play.addRecentOpponent(8);
    play.stats.waitHistogram[2] = 6;
    play.stats.playCounters[0] = 1;

    play.reset();

    EXPECT_EQ(play.lives, 0);
    EXPECT_EQ(play.playTimer, 0.0f);
    EXPECT_EQ(play.saBestScore + play.saBestWins + play.saScore + play.saWins + play.winStreak, 0u);
    EXPECT_EQ(play.matchSceneFlag, 0);
    EXPECT_EQ(play.opponentRating, 2000);
    EXPECT_EQ(play.onlineResultValue, 0);
    EXPECT_EQ(play.rule, 1);
    EXPECT_EQ(play.flags, 0xFFFFFF00u) << "bits 8-31 are not the cabinet's";
    EXPECT_EQ(play.savedEntry.name[0], u'Q');
    EXPECT_EQ(play.cardPlayer.playerId, 0u);
    EXPECT_EQ(play.cardPlayer.name, u"NO NAME");
    EXPECT_EQ(play.cardPlayer.classicRating, 2000);
    EXPECT_EQ(play.cardPlayer.blazeRating, 2000);
    EXPECT_EQ(play.searchStep, -1);
    EXPECT_EQ(play.recentOpponentCount, 0);
    EXPECT_EQ(play.stats.waitHistogram[2], 0u);
    EXPECT_EQ(play.stats.playCounters[0], 0u);
}

// Starting a play replaces the low flag bits as a whole, so marks of the play before, such as
// continued and timer running, do not leak into the new one. The arguments are in-store, single
// and card bonus, in that order; startPlay takes single before in-store, so the two calls are easy
// to mix up.
TEST(PlayRecordsState, PlayStartWritesOnlyTheLowFlagBits)
{
    ArcadePlayState play;
    play.flags = 0xABCD0000u | ArcadePlayState::kContinued | ArcadePlayState::kTimerRunning;
    play.beginPlayFlags(true, false, true);
    // In-store gives 0x08 and the bonus 0x40, while 0x04 is set by either call. The second call
    // starts from this result and drops 0x08 and 0x40 again before it sets 0x10 for single play.
    EXPECT_EQ(play.flags, 0xABCD0000u | 0x04u | 0x08u | 0x40u);
    play.beginPlayFlags(false, true, false);
    EXPECT_EQ(play.flags, 0xABCD0000u | 0x04u | 0x10u);
}

// The reset gives the record the id it is passed and otherwise the values of a new player. Note
// that credits go back to 1, not 0, and that the previous ratings start at 2000 like the current
// ones.
TEST(PlayRecordsState, CardPlayerResetTakesTheIdAndTheStartValues)
{
    CardPlayerRecord card;
    card.name = u"ABC";
    card.favouriteChara = 5;
    card.penaltyKind = 2;
    card.penaltyPoints = 3;
    card.credits = 4;
    card.lastPlayTime = 99;
    card.prevClassicRating = 12;
    card.seqId = "s-1";
    card.reset(77);
    EXPECT_EQ(card.playerId, 77u);
    EXPECT_EQ(card.name, u"NO NAME");
    EXPECT_EQ(card.name.size(), 7u);
    EXPECT_EQ(card.favouriteChara, 0);
    EXPECT_EQ(card.penaltyKind, 0);
    EXPECT_EQ(card.penaltyPoints, 0);
    EXPECT_EQ(card.credits, 1u);
    EXPECT_EQ(card.lastPlayTime, 0);
    EXPECT_EQ(card.prevClassicRating, 2000);
    EXPECT_EQ(card.prevBlazeRating, 2000);
    EXPECT_TRUE(card.seqId.empty());
}

TEST(PlayRecordsState, RecentOpponentsHoldTenDistinctIdsNewestFirst)
{
    ArcadePlayState play;
    // Twelve ids go into ten places. New ids enter at index 0 and push the rest down, so after the
    // loop the list runs from 12 to 3.
    for (int32_t id = 1; id <= 12; ++id) play.addRecentOpponent(id);
    ASSERT_EQ(play.recentOpponentCount, 10);
    EXPECT_EQ(play.recentOpponents[0], 12);
    EXPECT_EQ(play.recentOpponents[9], 3) << "1 and 2 were the oldest";
    // Id 7 is already in the list at index 5, so it moves to the front: 12 to 8 slide down one
    // place and 6 to 3 stay where they are. The -1 is not a player and is ignored, so the count
    // stays at ten.
    play.addRecentOpponent(7);
    play.addRecentOpponent(-1);
    ASSERT_EQ(play.recentOpponentCount, 10);
    const int32_t expected[10] = {7, 12, 11, 10, 9, 8, 6, 5, 4, 3};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(play.recentOpponents[i], expected[i]) << i;
}

TEST(PlayRecordsState, ScoreAttackBestIsComparedScoreFirst)
{
    struct Case { uint32_t bestScore, bestWins, score, wins, wantScore, wantWins; };
    // A higher score replaces both numbers even with fewer wins (200 with 1 beats 100 with 5). On
    // equal scores more wins decide, a full tie changes nothing, and a lower score loses even with
    // 9 wins. Score and wins move as a pair, so the best is one real run and not a mix of two.
    const Case cases[] = {
        {100, 5, 200, 1, 200, 1}, {100, 5, 100, 6, 100, 6}, {100, 5, 100, 5, 100, 5}, {100, 5, 99, 9, 100, 5},
    };
    for (const Case& c : cases) {
        ArcadePlayState play;
        play.saBestScore = c.bestScore;
        play.saBestWins = c.bestWins;
        play.saScore = c.score;
        play.saWins = c.wins;
        play.keepBestScoreAttack();
        EXPECT_EQ(play.saBestScore, c.wantScore);
        EXPECT_EQ(play.saBestWins, c.wantWins);
    }
}

TEST(PlayRecordsState, HistogramBinsFollowTheirBounds)
{
    // A bound belongs to the bin above it: 29 seconds fall in bin 0 and 30 in bin 1, 359 in bin 6
    // and 360 in bin 7. The last bin is open at the top, so even the largest unsigned value has a
    // place in the eight-bin histogram.
    const std::pair<uint32_t, int> waits[] = {{0, 0}, {29, 0}, {30, 1}, {119, 3}, {180, 6}, {359, 6}, {360, 7}, {0xFFFFFFFFu, 7}};
    for (auto [seconds, bin] : waits) EXPECT_EQ(ArcadeMatchStats::waitBin(seconds), bin) << seconds;
    const std::pair<uint32_t, int> gaps[] = {{34, 0}, {35, 1}, {109, 2}, {110, 3}, {999, 5}, {1999, 6}, {2000, 7}};
    for (auto [gap, bin] : gaps) EXPECT_EQ(ArcadeMatchStats::ratingGapBin(gap), bin) << gap;

    ArcadeMatchStats stats;
    // The first two gaps are exactly 2000, one in each direction, and so land in the last bin. The
    // third is 4294967295, more than a signed 32-bit subtraction can hold; it would overflow
    // unless the gap is worked out in a wider or unsigned type.
    stats.countRatingGap(1000, 3000);
    stats.countRatingGap(3000, 1000);
    stats.countRatingGap(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(stats.ratingGapHistogram[7], 3u) << "a gap either way, and a huge one, is 2000 or more";
}

// ---- Disconnect penalty ------------------------------------------------------------------

TEST(PlayRecordsPenalty, TableOfPendingPenalties)
{
    // One pending penalty with the rule that judges it and the card expected afterwards. The
    // rule's four numbers are the points added per disconnect, the points at which the penalty
    // applies, the rating step and the rating floor.
    struct Case {
        const char* what;
        uint8_t kind, points;
        uint16_t classic, blaze;
        DisconnectPenaltyRule rule;
        bool applied;
        uint16_t wantClassic, wantBlaze;
        uint8_t wantPoints;
        uint32_t wantDisconnects, wantPenalties;
    };
    const DisconnectPenaltyRule standard;
    // With the standard rule a single disconnect is enough and costs 32: 1010 would become 978 and
    // stops at the floor of 1000, while 990 is already under it and is not raised. With a
    // threshold of 3, one point is kept for next time and the disconnect is counted without a
    // penalty. Points are one byte: 250 + 10 saturates at 255, which still reaches a threshold of
    // 255, where wrapping would give 4 and let the player off.
    const Case cases[] = {
        {"none pending", 0, 4, 1500, 1500, standard, false, 1500, 1500, 4, 0, 0},
        {"classic stops at the floor", 1, 0, 1010, 1500, standard, true, 1000, 1500, 0, 1, 1},
        {"classic under the floor stays", 1, 0, 990, 1500, standard, true, 990, 1500, 0, 1, 1},
        {"blaze takes a step", 2, 0, 1500, 2000, standard, true, 1500, 1968, 0, 1, 1},
        {"other kinds change no rating", 3, 0, 1500, 1500, standard, true, 1500, 1500, 0, 1, 1},
        {"below the threshold keeps the points", 1, 0, 1500, 1500, {1, 3, 32, 1000}, false, 1500, 1500, 1, 1, 0},
        {"points saturate instead of wrapping", 1, 255, 1500, 1500, {1, 200, 32, 1000}, true, 1468, 1500, 0, 1, 1},
        {"a large add saturates at 255", 2, 250, 1500, 1500, {10, 255, 32, 1000}, true, 1500, 1468, 0, 1, 1},
        {"a step above the rating stops at the floor", 1, 0, 1100, 1500, {1, 1, 5000, 1000}, true, 1000, 1500, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardPlayerRecord card;
        card.penaltyKind = c.kind;
        card.penaltyPoints = c.points;
        card.classicRating = c.classic;
        card.blazeRating = c.blaze;
        // The return value says whether the threshold was reached, not whether a penalty was
        // pending. The pending kind is back at 0 in every row, so the same disconnect cannot be
        // charged twice; the points go back to 0 when the penalty applies.
        EXPECT_EQ(applyDisconnectPenalty(card, c.rule), c.applied);
        EXPECT_EQ(card.classicRating, c.wantClassic);
        EXPECT_EQ(card.blazeRating, c.wantBlaze);
        EXPECT_EQ(card.penaltyPoints, c.wantPoints);
        EXPECT_EQ(card.penaltyKind, 0);
        EXPECT_EQ(card.disconnects, c.wantDisconnects);
        EXPECT_EQ(card.penalties, c.wantPenalties);
    }
}

TEST(PlayRecordsPenalty, WithoutAManagerTheBuiltInSettingsApply)
{
    // The settings come from the manager when there is one, so this test holds only while none
    // exists. The built-in ones then match the standard rule: 1500 - 32 = 1468.
    ASSERT_EQ(kestoManager, nullptr);
    CardPlayerRecord card;
    card.penaltyKind = 1;
    card.classicRating = 1500;
    EXPECT_TRUE(card.applyDisconnectPenalty());
    EXPECT_EQ(card.classicRating, 1468);
}

// ---- Match-count limit -------------------------------------------------------------------

TEST(PlayRecordsLimit, InStoreTakesTheOperatorsLimitElseTheServers)
{
    const ArcadePlayState savedPlay = arcadePlayState;
    const OperatorSettings savedSettings = operatorSettings;
    ASSERT_EQ(kestoManager, nullptr);
    arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, true);
    // Limits from 0 to 255 pass through unchanged and anything above becomes 0xFFFF, which stands
    // for no limit. Merely cutting the value to 16 bits would turn 70000 into 4464.
    const std::pair<uint32_t, uint16_t> cases[] = {{0, 0}, {10, 10}, {255, 255}, {256, 0xFFFF}, {70000, 0xFFFF}};
    for (auto [limit, want] : cases) {
        operatorSettings.inStoreMatchLimit = limit;
        EXPECT_EQ(getMatchCountLimit(), want) << limit;
    }
    // Outside in-store mode the operator's setting, still 70000 at this point, plays no part;
    // without a manager the answer is the built-in 3.
    arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, false);
    EXPECT_EQ(getMatchCountLimit(), 3);
    arcadePlayState = savedPlay;
    operatorSettings = savedSettings;
}

// ---- The card player in the local player's save data -------------------------------------

TEST(PlayRecordsLocalPlayer, TheProfileGoesIntoTheFirstSignedInUsersEntry)
{
    uint64_t user = 0;
    ASSERT_TRUE(userIdCurrentUser(&user));
    playerTableClear();
    // The signed-in user is put second on purpose. The save data goes to entry 0 whatever its id,
    // while the name goes to the entry whose id matches the signed-in user, and this order tells
    // the two apart.
    playerTableAdd(user + 1, u"OTHER");
    playerTableAdd(user, u"OLD");
    PlayerTableEntry& local = playerTable.entries[0];
    local.net.rating = 1234;
    local.net.league = 9;
    local.net.hometownPrefecture = 12;
    local.net.hometownRegion = 60;
    local.net.onlineFlags = 0xF3;
    // All bits are set first, so a profile write that merely ORs its fields in, or a skipped reset
    // of the game section, leaves stray ones in the fields checked below.
    local.game.profileFlags = 0xFFFFFFFFu;
    local.game.profileFlags2 = 0xFFFFFFFFu;

    CardPlayerRecord card;
    card.name = u"ABCDEFGHIJKLMNOPQRSTU";  // 21 characters: 17 are kept
    card.favouriteChara = 23;
    card.iconChara = 155;
    card.iconBg = 29;
    card.iconFrame = 17;
    card.pieceSkin = 14;
    card.penaltyKind = 2;
    card.penaltyPoints = 6;
    card.applyToLocalPlayer();

    EXPECT_EQ(local.net.rating, 2000);
    EXPECT_EQ(local.net.value1514, 20);
    EXPECT_EQ(local.net.league, 1);
    EXPECT_EQ(local.net.hometownPrefecture, 0);
    EXPECT_EQ(local.net.hometownRegion, 0);
    EXPECT_EQ(local.net.onlineFlags, 0xF1) << "bit 1 cleared, bit 0 the pending penalty, the rest kept";
    EXPECT_EQ(local.net.penaltyPoints, 6);
    // The game section was reset, then the profile written over it.
    EXPECT_EQ(local.game.profileFlags & 0xFFu, 23u);
    // Three eight-bit fields lie next to each other from bit 7 to bit 30, with bit 31 left at 0.
    // The icon value 155 needs its full eight bits, so a field one bit too narrow or a wrong shift
    // would change it or its neighbour.
    EXPECT_EQ((local.game.profileFlags2 >> 7) & 0xFFu, 155u);
    EXPECT_EQ((local.game.profileFlags2 >> 15) & 0xFFu, 29u);
    EXPECT_EQ((local.game.profileFlags2 >> 23) & 0xFFu, 17u);
    EXPECT_EQ(local.game.profileFlags2 >> 31, 0u);
    EXPECT_EQ(local.game.decoration[0].pieceSkin, 14);
    EXPECT_EQ(local.game.decoration[1].pieceSkin, 14);

    const PlayerTableEntry& signedIn = playerTable.entries[1];
    // Building the string from the array stops at the first zero character, so this also proves
    // that the shortened name is terminated after its 17 characters.
    EXPECT_EQ(std::u16string(signedIn.firstName), u"ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(std::u16string(signedIn.secondName), u"ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(std::u16string(local.firstName), u"OTHER");
    playerTableClear();
}

// Every play starts from a fresh game section: whatever the cabinet's last play left in the
// notice bits (the main menu's first-visit notice is bit 8) is gone for card players, new or
// returning, and for guests alike.
TEST(PlayRecordsLocalPlayer, EveryPlayStartsWithTheNoticeBitsCleared)
{
    struct Case {
        const char* name;
        uint32_t playerId, games;
    };
    const Case cases[] = {
        {"a returning card player", 7, 12},
        {"a new card player", 8, 0},
        {"a guest", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        playerTableClear();
        // The bits are set after the table is cleared, so the call below is what has to bring them
        // to 0. No entry carries the signed-in user's id here, which shows that resetting the game
        // section does not depend on finding that entry.
        playerTable.entries[0].game.noticeBits = 0xFFFFFFFFu;
        CardPlayerRecord card;
        card.playerId = c.playerId;
        card.classicGames = c.games;
        card.applyToLocalPlayer();
        EXPECT_EQ(playerTable.entries[0].game.noticeBits, 0u);
    }
    playerTableClear();
}

TEST(PlayRecordsLocalPlayer, WithoutTheSignedInUsersEntryNoNameIsWritten)
{
    uint64_t user = 0;
    ASSERT_TRUE(userIdCurrentUser(&user));
    playerTableClear();
    // Every entry gets a marker name, so a name written to the wrong place is noticed wherever it
    // lands. The add below takes entry 0 for another user, and the rest must still read K at the
    // end.
    for (PlayerTableEntry& entry : playerTable.entries) {
        std::memset(entry.firstName, 0, sizeof entry.firstName);
        entry.firstName[0] = u'K';
    }
    playerTableAdd(user + 1, u"OTHER");
    CardPlayerRecord card;
    card.name = u"CARD";
    card.penaltyKind = 0;
    // Both low bits start set. With no penalty pending, bit 0 has to be cleared as well as bit 1,
    // so a mark left by the previous player does not stay on the next one.
    playerTable.entries[0].net.onlineFlags = 0x03;
    card.applyToLocalPlayer();
    EXPECT_EQ(std::u16string(playerTable.entries[0].firstName), u"OTHER");
    EXPECT_EQ(playerTable.entries[0].net.onlineFlags, 0x00);
    for (int i = 1; i < PlayerTable::kEntries; ++i) EXPECT_EQ(std::u16string(playerTable.entries[i].firstName), u"K");
    playerTableClear();
}

// ---- Backup records ----------------------------------------------------------------------

// The values a cabinet stored: one recognisable value per record.
void setStoredValues()
{
    // Each record is first assigned its defaults, which gives it the index and version words the
    // start-up check compares. The values set afterwards differ from the defaults, so a restored
    // record can be told from a reset one.
    operatorSettings = OperatorSettings{};
    operatorSettings.playMinutes = 5;
    operatorSettings.inStoreRules.classicWinsNeeded = 4;
    soundSettings = SoundSettings{};
    soundSettings.volume = 0.5f;
    playCounters = PlayCounters{};
    playCounters.counts[3] = 9;
    playCounters.bonusPlays = 2;
    reservedBackupRecord = ReservedBackupRecord{};
    reservedBackupRecord.reserved = 77;
}

// Every byte of the four records overwritten, so only a restore or a reset can mend them.
void scribbleOverRecords()
{
    // The casts to void* keep the compiler from warning about memset on types that have default
    // member values. The 0xEE pattern matches neither the stored values nor the defaults, so a
    // record that was not touched afterwards fails both checks below.
    std::memset(static_cast<void*>(&operatorSettings), 0xEE, sizeof operatorSettings);
    std::memset(static_cast<void*>(&soundSettings), 0xEE, sizeof soundSettings);
    std::memset(static_cast<void*>(&playCounters), 0xEE, sizeof playCounters);
    std::memset(static_cast<void*>(&reservedBackupRecord), 0xEE, sizeof reservedBackupRecord);
}

bool recordHasStoredValue(int index)
{
    switch (index) {
    case 0: return operatorSettings.playMinutes == 5 && operatorSettings.inStoreRules.classicWinsNeeded == 4;
    case 1: return soundSettings.volume == 0.5f;
    case 2: return playCounters.counts[3] == 9 && playCounters.bonusPlays == 2;
    default: return reservedBackupRecord.reserved == 77;
    }
}

// The operator settings and the counters are compared byte for byte with a fresh object, so a
// scribbled byte left anywhere in them is found. The other two records are compared field by
// field, including the index and version words that a restore relies on.
bool recordHasDefaults(int index)
{
    switch (index) {
    case 0: {
        const OperatorSettings d;
        return std::memcmp(&operatorSettings, &d, sizeof d) == 0;
    }
    case 1: return soundSettings.index == 1 && soundSettings.version == 20181109 && soundSettings.volume == 1.0f;
    case 2: {
        const PlayCounters d;
        return std::memcmp(&playCounters, &d, sizeof d) == 0 && d.version == 20181211;
    }
    default: return reservedBackupRecord.index == 3 && reservedBackupRecord.version == 20181109 && reservedBackupRecord.reserved == 0;
    }
}

// Adds the operator's backup records to the platform folder fixture: writing them as files,
// restarting, and restoring them into spoiled memory. The helpers use ASSERT, which leaves the
// helper and not the test that called it, so a test goes on after a failed restore.
class PlayRecordsBackup : public VynFolderFixture {
protected:
    void TearDown() override
    {
        // The records are globals and outlive the test, so they go back to their defaults for the
        // next one, before the base class takes down its own set-up.
        for (int i = 0; i < kOperatorBackupRecords; ++i) backupResetRecord(i);
        VynFolderFixture::TearDown();
    }

    // Write record `index` as it stands in memory straight into its file, as a cabinet that
    // stored it would have left it (the platform's own saves are tested with the platform).
    void writeRecordFile(int index)
    {
        // Takes the address and size from the same table the start-up code uses, so file and
        // memory agree on the layout. The encoder adds the record header, and the file alone is
        // written, without the .bak copy that the platform's own save leaves beside it.
        const VynBackupRecordEntry& entry = operatorBackupTable()[index];
        std::vector<uint8_t> image;
        Vyn::encodeRecord(entry.address, uint32_t(entry.size), image);
        writeFile(recordFile(index), image);
    }

    // Store the recognisable values of every record and power-cycle.
    void storeGoodRecords()
    {
        // The files must be complete before the restart, because the platform takes its records
        // from them at the next set-up.
        setStoredValues();
        for (int i = 0; i < kOperatorBackupRecords; ++i) writeRecordFile(i);
        restart();
    }

    // Restore into scribbled memory and run the start-up check to its end.
    void restoreAndCheck()
    {
        // The order matters: memory is spoiled before the set-up, so any good value afterwards
        // came from a file or from a reset. The wait counter is zeroed because it is a global that
        // earlier checks have advanced. A false return means the check has finished, while true
        // asks for another frame.
        scribbleOverRecords();
        ASSERT_TRUE(Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords));
        backupSetupWaitFrames = 0;
        ASSERT_FALSE(backupCheckRecords());
    }

    std::string recordFile(int index) const { return "vyn_record" + std::to_string(index) + ".bin"; }
};

TEST_F(PlayRecordsBackup, IntactRecordsComeBackAndSetTheMasterVolume)
{
    storeGoodRecords();
    restoreAndCheck();
    for (int i = 0; i < kOperatorBackupRecords; ++i) EXPECT_TRUE(recordHasStoredValue(i)) << i;
    // The master volume is the stored volume times 0.8, here 0.5 × 0.8 = 0.4.
    EXPECT_FLOAT_EQ(soundMasterVolume, 0.4f);
}

TEST_F(PlayRecordsBackup, EachBadRecordAloneIsResetAndStored)
{
    enum class Damage { Missing, Corrupt, OtherSize, Index, Version };
    // Every record meets every kind of damage across the table, one record at a time.
    const std::pair<int, Damage> cases[] = {
        {0, Damage::Corrupt}, {0, Damage::Index},     {1, Damage::OtherSize}, {1, Damage::Missing},
        {2, Damage::Version}, {2, Damage::Corrupt},   {3, Damage::Index},     {3, Damage::OtherSize},
        {0, Damage::Version}, {2, Damage::Missing},
    };
    // Every round stores all four records anew and spoils one, so the others also show that a bad
    // neighbour does not cost them their values.
    for (auto [bad, damage] : cases) {
        SCOPED_TRACE("record " + std::to_string(bad) + ", damage " + std::to_string(int(damage)));
        storeGoodRecords();
        const std::string file = recordFile(bad);
        if (damage == Damage::Missing) {
            ASSERT_EQ(::remove(path(file).c_str()), 0);
        } else if (damage == Damage::Corrupt) {
            std::vector<uint8_t> bytes = readFile(file);
            ASSERT_GT(bytes.size(), Vyn::kRecordHeaderSize + 4);
            // Flips one bit of the third payload byte, past the header. The file keeps its length
            // and its header, so the damage can be noticed only from the contents.
            bytes[Vyn::kRecordHeaderSize + 2] ^= 0x40;
            writeFile(file, bytes);
        } else if (damage == Damage::OtherSize) {
            // The image is properly encoded, but for a payload four bytes longer than the record,
            // so the size is its one mistake.
            const std::vector<uint8_t> longer(operatorBackupTable()[bad].size + 4, 0);
            std::vector<uint8_t> image;
            Vyn::encodeRecord(longer.data(), uint32_t(longer.size()), image);
            writeFile(file, image);
        } else {
            // A well-stored record whose own words are wrong.
            uint32_t* words = static_cast<uint32_t*>(operatorBackupTable()[bad].address);
            // The first word is the record's index and the second its version. Memory is changed
            // and then encoded, so the platform finds the file intact and the game's own check has
            // to refuse it. The altered memory itself does not matter, as the restore scribbles
            // over it.
            if (damage == Damage::Index) words[0] = uint32_t(bad + 1);
            else words[1] = 20240101;
            writeRecordFile(bad);
        }
        // A copy stored by an earlier round would mend the record before the game sees it.
        ::remove(path(file + ".bak").c_str());
        // Capturing starts after the files are prepared, so the log holds just the restore and the
        // check. It is ended on every path, because a failed ASSERT inside the helper still
        // returns here.
        testing::internal::CaptureStderr();
        restoreAndCheck();
        const std::string log = testing::internal::GetCapturedStderr();
        // The operator learns which settings went back to their defaults; a record that was
        // never stored (a first start) is put in place without a word.
        const char* const what[] = {"the operator settings", "the sound settings", "the play counters",
                                    "the reserved record"};
        const size_t told = log.find("reset to the defaults: " + std::string(what[bad]));
        if (damage == Damage::Missing) EXPECT_EQ(told, std::string::npos) << log;
        else EXPECT_NE(told, std::string::npos) << log;
        // The next record in the table, with record 0 following record 3, stands for the undamaged
        // ones: the operator must not be told that it was reset.
        EXPECT_EQ(log.find("reset to the defaults: " + std::string(what[(bad + 1) % 4])), std::string::npos) << log;
        for (int i = 0; i < kOperatorBackupRecords; ++i) {
            if (i == bad) EXPECT_TRUE(recordHasDefaults(i)) << i;
            else EXPECT_TRUE(recordHasStoredValue(i)) << i;
        }
        // The reset record was stored: its file now holds the defaults, intact.
        vynFlush();
        const VynBackupRecordEntry& entry = operatorBackupTable()[bad];
        // The file is read into a buffer of its own, so the comparison shows what reached the disk
        // and not what memory holds.
        std::vector<uint8_t> stored(entry.size);
        EXPECT_EQ(Vyn::readRecordFile(path(file), stored.data(), stored.size()), Vyn::kRecordIntact);
        EXPECT_EQ(std::memcmp(stored.data(), entry.address, stored.size()), 0);
    }
}

TEST_F(PlayRecordsBackup, ASoundRecordOfAnotherVersionIsFullVolume)
{
    setStoredValues();
    // This is the version the play counters carry, so a number that is valid for another record is
    // still refused here. The stored 0.5 is dropped with the rest of the record: full volume gives
    // 1.0 × 0.8 = 0.8.
    soundSettings.version = 20181211;
    writeRecordFile(1);
    restoreAndCheck();
    EXPECT_EQ(soundSettings.volume, 1.0f);
    EXPECT_FLOAT_EQ(soundMasterVolume, 0.8f);
}

TEST_F(PlayRecordsBackup, AValidRecordKeepsItsValuesAndTheReadersClamp)
{
    // The check rewrites nothing of a valid record but a volume that is not a number; the
    // master volume and the play's readers bring each stored value into their own range.
    struct Case { float volume; float wantVolume; float wantMaster; };
    // NaN would fail every comparison a reader makes, so the check replaces it with full volume.
    // The other values stay as stored and are limited on use: 3.0 counts as 1.0 and gives 0.8,
    // -0.5 counts as 0, and 0.7 gives 0.56.
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.8f},
                          {3.0f, 3.0f, 0.8f},
                          {-0.5f, -0.5f, 0.0f},
                          {0.7f, 0.7f, 0.56f}};
    const ArcadePlayState savedPlay = arcadePlayState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        setStoredValues();
        soundSettings.volume = c.volume;
        operatorSettings.playMinutes = 100;
        operatorSettings.livesPerCredit = 5;
        operatorSettings.livesOnContinue = 7;
        operatorSettings.inStoreMatchLimit = 300;
        operatorSettings.continueEnabled = 5;
        operatorSettings.inStoreRules.classicWinsNeeded = 0;
        operatorSettings.inStoreRules.blazeWinsNeeded = 200;
        for (int i = 0; i < 2; ++i) writeRecordFile(i);
        restoreAndCheck();
        EXPECT_EQ(soundSettings.volume, c.wantVolume);
        EXPECT_FLOAT_EQ(soundMasterVolume, c.wantMaster);
        EXPECT_EQ(operatorSettings.playMinutes, 100u);
        EXPECT_EQ(operatorSettings.livesPerCredit, 5u);
        EXPECT_EQ(operatorSettings.livesOnContinue, 7u);
        EXPECT_EQ(operatorSettings.inStoreMatchLimit, 300u);
        EXPECT_EQ(operatorSettings.continueEnabled, 5);
        EXPECT_EQ(operatorSettings.inStoreRules.classicWinsNeeded, 0);
        EXPECT_EQ(operatorSettings.inStoreRules.blazeWinsNeeded, 200);

        // What a play makes of them: three lives at most, the timer at its 99 minutes,
        // no match limit in the shop.
        arcadePlayState.startPlay(CardPlayerRecord{}, false, true, false);
        EXPECT_EQ(arcadePlayState.lives, 3);
        // The timer counts frames, 3600 to the minute: the stored 100 minutes are cut to 99, and
        // 99 × 3600 = 356400. The same cap has to hold in lifeFrames below, which starts from the
        // settings and not from the play record.
        EXPECT_EQ(arcadePlayState.playTimer, 356400.0f);
        EXPECT_EQ(getMatchCountLimit(), 0xFFFF);
        const Nubi::Main::ArcadeSettings now = Nubi::Main::ArcadeSettings::current();
        EXPECT_EQ(now.livesPerContinue, 3);
        EXPECT_EQ(Nubi::Main::ArcadeRules::lifeFrames(now.minutesPerLife), 356400.0f);
        arcadePlayState.reset();
        restart();
    }
    arcadePlayState = savedPlay;
}

TEST_F(PlayRecordsBackup, ASetUpThatNeverSucceedsEndsWithTheDefaults)
{
    // The records are never set up in this test, so the check waits for something that does not
    // come. The stored values put in memory first prove that the defaults at the end were really
    // written.
    setStoredValues();
    backupSetupWaitFrames = 0;
    int calls = 0;
    while (backupCheckRecords()) {
        ++calls;
        ASSERT_LT(calls, 100000) << "the check must give up";
    }
    // The loop counts the calls that returned true; the call that gave up returned false and is
    // the one added here. The bound inside the loop turns an endless wait into a failure.
    EXPECT_EQ(calls + 1, kBackupSetupWaitFrames);
    for (int i = 0; i < kOperatorBackupRecords; ++i) EXPECT_TRUE(recordHasDefaults(i)) << i;
    EXPECT_FLOAT_EQ(soundMasterVolume, 0.8f);
}

TEST_F(PlayRecordsBackup, AFinishedPlayCountsInItsGroupAndIsStored)
{
    struct Case {
        int32_t rule;
        uint32_t flags;
        bool notContinued;
        size_t offset;
        uint32_t wantBonus;
    };
    const uint32_t single = ArcadePlayState::kSingleMode, inStore = ArcadePlayState::kInStoreMode;
    const uint32_t bonus = ArcadePlayState::kCardBonus;
    // The twelve counters start at byte 12: first classic, then Blaze, each with nationwide,
    // in-store and single, and each of those with not continued before continued. A continued
    // Blaze single play is therefore number 6 + 4 + 1 = 11, at byte 12 + 4 × 11 = 56. That row
    // also shows that its bonus flag is not counted.
    const Case cases[] = {
        {1, bonus, true, 12, 1},                  // classic nationwide with the card bonus
        {1, 0, true, 12, 0},                      // ... without it
        {0, single | bonus, false, 56, 0},        // a continued Blaze single play
        {1, inStore, false, 24, 0},               // continued classic in-store
        {0, 0, true, 36, 0},                      // Blaze nationwide
        {1, single | inStore, true, 28, 0},       // single wins over in-store
        {0, inStore | bonus, true, 44, 1},        // Blaze in-store with the bonus
    };
    ASSERT_TRUE(Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords));
    const ArcadePlayState saved = arcadePlayState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        playCounters = PlayCounters{};
        arcadePlayState.rule = c.rule;
        // The high bits are set to show that they do not affect which group is chosen.
        arcadePlayState.flags = 0xFF000000u | c.flags;
        backupSaveRecords(c.notContinued);
        // Walks all twelve counters, so a play counted in a second group fails as well as one
        // counted in the wrong group.
        for (size_t offset = 12; offset < 60; offset += 4)
            EXPECT_EQ(wordAt(&playCounters, offset), offset == c.offset ? 1u : 0u) << offset;
        EXPECT_EQ(wordAt(&playCounters, 8), c.wantBonus);
    }
    arcadePlayState = saved;
    // The last count was stored.
    restart();
    restoreAndCheck();
    // Status 0 means the record was restored intact. The counters were emptied before every case,
    // so the file holds just the last one: Blaze in-store at byte 44, with one bonus at byte 8.
    EXPECT_EQ(Backup_getRecordStatus(2), 0u);
    EXPECT_EQ(wordAt(&playCounters, 44), 1u);
    EXPECT_EQ(wordAt(&playCounters, 8), 1u);
}

// A cabinet switched off while it saves keeps, for every record, the old or the new bytes.
TEST_F(PlayRecordsBackup, AProcessKilledWhileSavingLeavesOldOrNewRecords)
{
    storeGoodRecords();
    vynShutdown();  // no writer thread may run across the fork
    constexpr int kKillAtWrite = 7;
    // The child either dies at the chosen write or leaves through _exit, so it does not return
    // into the test runner it was copied from. The parent keeps the folder and inspects it
    // afterwards.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If the child hangs, the alarm ends it so that the parent's wait returns; the parent then
        // sees a signal other than SIGKILL and fails.
        alarm(10);
        // The platform was shut down before the fork, so the child has to start its own on the
        // same folder.
        VynTest::reset(dir_.c_str());
        Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords);
        backupSetupWaitFrames = 0;
        backupCheckRecords();
        // The hook below captures nothing, so its counter has to be static to be reachable from
        // it.
        static int countWrites;
        countWrites = 0;
        // The kill comes while the temporary file is half written, before it can take the place of
        // the record. SIGKILL cannot be caught, so no handler or destructor completes the write,
        // much like a power cut.
        VynTest::setWriteStageHook([](Vyn::WriteStage at, const char* file) {
            // The record file itself, not the copy written after it.
            if (at == Vyn::WriteStage::TempHalfWritten && std::strstr(file, "vyn_record2.bin") &&
                !std::strstr(file, ".bak") && ++countWrites == kKillAtWrite)
                raise(SIGKILL);
        });
        arcadePlayState.rule = 1;
        arcadePlayState.flags = 0;
        // Every round saves record 0, then the counters, and flushes, so that each play makes its
        // own write of record 2. Without the flush several saves could merge, and the seventh
        // write would no longer belong to the seventh play.
        for (int play = 0; play < 20; ++play) {
            // Each save of record 0 carries the play number in two far-apart fields.
            operatorSettings.livesPerCredit = operatorSettings.inStoreMatchLimit = uint32_t(play);
            Backup_saveRecord(0);
            backupSaveRecords(true);
            vynFlush();
        }
        _exit(0);  // not reached when the hook fired
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    restart();
    scribbleOverRecords();
    ASSERT_TRUE(Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords));
    for (uint32_t i = 0; i < kOperatorBackupRecords; ++i) EXPECT_EQ(Backup_getRecordStatus(i), 0u) << i;
    // Record 2: the count before the killed write (the old record) — the new one never landed.
    EXPECT_EQ(playCounters.counts[0], uint32_t(kKillAtWrite - 1));
    EXPECT_EQ(playCounters.counts[3], 9u);
    // Record 0 is one whole save: both fields from the same one.
    EXPECT_EQ(operatorSettings.livesPerCredit, operatorSettings.inStoreMatchLimit);
    // The last round began with play number 6. Its save of record 0 may or may not have landed,
    // but number 5 was flushed in the round before, so 5 is the least that can be there.
    EXPECT_GE(operatorSettings.livesPerCredit, uint32_t(kKillAtWrite - 2));
    EXPECT_EQ(operatorSettings.playMinutes, 5u);
}

// A whole paid play through the platform's test interface: coins, the booked start, the play
// record and the card player's profile in the local player's data.
TEST_F(PlayRecordsBackup, APaidPlayFillsThePlayRecordAndTheCardPlayer)
{
    useSettings("coins_per_credit = 2\ngame_cost = 1\n");
    // Two coins make one credit, and the platform takes them in when Core_execute runs; before
    // that call the credit cannot be expected.
    VynTest::insertCoin(1);
    VynTest::insertCoin(1);
    Core_execute();
    ASSERT_EQ(Credit_getCredit(), 1);

    uint64_t user = 0;
    ASSERT_TRUE(userIdCurrentUser(&user));
    playerTableClear();
    playerTableAdd(user, u"LOCAL");
    CardPlayerRecord pending;
    pending.reset(4711);
    pending.name = u"CARDHOLDER";
    pending.classicRating = 2345;
    pending.favouriteChara = 7;
    pending.lastPlayTime = 1800000000;

    const ArcadePlayState saved = arcadePlayState;
    // The play begins with leftovers of an earlier one: two low flags, a win streak and a recent
    // opponent. All must be gone after the start, while the high half 0x1234 stays.
    arcadePlayState.flags = 0x12340000u | ArcadePlayState::kContinued | ArcadePlayState::kTimerHeld;
    arcadePlayState.winStreak = 4;
    arcadePlayState.addRecentOpponent(99);
    uint8_t out[4] = {1, 2, 3, 4};
    // The play is booked with the platform first, which takes the credit; startPlay then fills the
    // game's own record and does not charge again.
    ASSERT_TRUE(Sequence_beginPlay(VynPlayKind{1, 101}, pending.playerId, out, 1));
    arcadePlayState.startPlay(pending, false, false, true);

    EXPECT_EQ(Credit_getCredit(), 0) << "the play was paid";
    EXPECT_EQ(arcadePlayState.lives, 3) << "two lives a credit and the card bonus";
    EXPECT_EQ(arcadePlayState.playTimer, 3.0f * 3600.0f);
    EXPECT_EQ(arcadePlayState.flags, 0x12340000u | 0x04u | 0x40u);
    EXPECT_EQ(arcadePlayState.winStreak, 0u);
    EXPECT_EQ(arcadePlayState.recentOpponentCount, 0);
    EXPECT_EQ(arcadePlayState.cardPlayer.playerId, 4711u);
    EXPECT_EQ(arcadePlayState.cardPlayer.name, u"CARDHOLDER");
    EXPECT_EQ(arcadePlayState.cardPlayer.classicRating, 2345);
    EXPECT_EQ(arcadePlayState.cardPlayer.lastPlayTime, 1800000000);
    EXPECT_EQ(std::u16string(playerTable.entries[0].firstName), u"CARDHOLDER");
    EXPECT_EQ(playerTable.entries[0].game.profileFlags & 0xFFu, 7u);

    EXPECT_EQ(CardPlayerRecord::clampRating(60000), 50000);
    EXPECT_EQ(CardPlayerRecord::clampRating(-5), 0);
    pending.blazeRating = 65535;
    arcadePlayState.startPlay(pending, false, false, false);
    EXPECT_EQ(arcadePlayState.cardPlayer.blazeRating, 50000) << "a play never keeps a rating above 50000";

    // Single play: its own lives and time, never the bonus; in-store play sets its flag.
    arcadePlayState.startPlay(pending, true, true, true);
    // Single play is asked for together with in-store and the bonus, and wins over both: the flags
    // hold 0x10 but neither 0x08 nor 0x40, and the time is six minutes instead of three.
    EXPECT_EQ(arcadePlayState.lives, 3);
    EXPECT_EQ(arcadePlayState.playTimer, 6.0f * 3600.0f);
    EXPECT_EQ(arcadePlayState.flags & 0xFFu, 0x04u | 0x10u);
    const OperatorSettings savedSettings = operatorSettings;
    // The lives are kept between 1 and 3, so a setting of 0 still gives a playable start. The
    // largest unsigned value must give 3; turned into a signed number too early it would be -1 and
    // end up as 1.
    const std::pair<uint32_t, int32_t> lives[] = {{0, 1}, {1, 1}, {2, 2}, {5, 3}, {0xFFFFFFFFu, 3}};
    for (auto [perCredit, want] : lives) {
        operatorSettings.livesPerCredit = perCredit;
        arcadePlayState.startPlay(pending, false, true, false);
        EXPECT_EQ(arcadePlayState.lives, want) << perCredit;
        EXPECT_EQ(arcadePlayState.flags & 0xFFu, 0x04u | 0x08u);
    }
    operatorSettings.playMinutes = 200;
    arcadePlayState.startPlay(pending, false, false, false);
    EXPECT_EQ(arcadePlayState.playTimer, 356400.0f) << "at most 99 minutes";
    operatorSettings = savedSettings;
    arcadePlayState = saved;
    playerTableClear();
}

// ---- Continues and the match's settings -------------------------------------------------

// A platform that always has credit and books every continue.
class PaidPlatform : public Nubi::Main::ArcadePlatform {
public:
    bool isFreePlay() override { return false; }
    bool isGameCostEnough(int32_t) override { return true; }
    int32_t credit() override { return 5; }
    int32_t remain() override { return 0; }
    int32_t coinToCredit() override { return 1; }
    bool timeToClosing(uint32_t*) override { return false; }
    bool continuePlay() override { return true; }
};

TEST_F(PlayRecordsBackup, AContinueCountsThePlaySoFarAndMarksThePlayContinued)
{
    using Nubi::Main::ArcadeRules;
    ASSERT_TRUE(Backup_setupRecords(operatorBackupTable(), kOperatorBackupRecords));
    playCounters = PlayCounters{};
    PaidPlatform platform;
    ArcadePlayState play;
    play.rule = 0;
    play.flags = 0xAB000000u;
    play.beginPlayFlags(false, false, true);
    const ArcadePlayState savedGlobal = arcadePlayState;
    // The rules get the global by reference, so the continues below change the same record that
    // the counters read. The local copy is not used after this.
    arcadePlayState = play;  // the counters read the play in progress
    ArcadeRules rules(platform, Nubi::Main::ArcadeSettings{}, arcadePlayState);
    rules.beginPlay(1);

    // Each continue first counts the stretch just played with the flags it had, and then marks the
    // play as continued and takes the bonus away. In the other order the first stretch would land
    // among the continued ones and lose its bonus.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(rules.openContinueDialog());
        ASSERT_EQ(rules.answer(true), ArcadeRules::Event::Continued);
        rules.giveContinue();
    }
    // First continue: a Blaze nationwide play, not continued, with its card bonus; second:
    // a continued one, without.
    EXPECT_EQ(wordAt(&playCounters, 36), 1u);
    EXPECT_EQ(wordAt(&playCounters, 40), 1u);
    EXPECT_EQ(playCounters.bonusPlays, 1u);
    EXPECT_EQ(arcadePlayState.flags, 0xAB000000u | 0x04u | 0x20u) << "play active and continued, bonus cleared";
    EXPECT_EQ(arcadePlayState.cardPlayer.credits, 3u);
    // The lives after two continues equal one continue's worth, so they do not add up from one to
    // the next.
    EXPECT_EQ(arcadePlayState.lives, rules.settings().livesPerContinue);
    // The game over counts the rest of the play as continued.
    backupSaveRecords(!arcadePlayState.hasFlag(ArcadePlayState::kContinued));
    EXPECT_EQ(wordAt(&playCounters, 40), 2u);
    arcadePlayState = savedGlobal;
    vynFlush();
    PlayCounters stored;
    // Reads the file directly, so it proves the counts were saved and not just raised in memory.
    // The continued Blaze nationwide counter holds 2: the second continue and the game over.
    ASSERT_EQ(Vyn::readRecordFile(path("vyn_record2.bin"), &stored, sizeof stored), Vyn::kRecordIntact);
    EXPECT_EQ(stored.counts[PlayCounters::countIndex(PlayCounters::kBlaze, PlayCounters::kNationwide, true)], 2u);
}

TEST(PlayRecordsMatchSettings, TheMatchTakesTheOperatorsAssignments)
{
    // A plain ArcadeSettings holds the built-in values, while current() builds one from the
    // operator's settings and the play record. The values assigned below differ from the built-in
    // ones, so a setting that is not passed on shows up.
    const Nubi::Main::ArcadeSettings defaults;
    EXPECT_EQ(defaults.minutesPerLife, 3);
    EXPECT_EQ(defaults.livesPerContinue, 2);
    EXPECT_TRUE(defaults.continuesAllowed);

    const OperatorSettings saved = operatorSettings;
    const ArcadePlayState savedPlay = arcadePlayState;
    operatorSettings.playMinutes = 5;
    operatorSettings.livesOnContinue = 1;
    operatorSettings.continueEnabled = 0;
    operatorSettings.inStoreMatchLimit = 7;
    // The operator's match limit counts in in-store mode only; without this flag the limit would
    // be the built-in 3 instead of 7.
    arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, true);
    const Nubi::Main::ArcadeSettings now = Nubi::Main::ArcadeSettings::current();
    EXPECT_EQ(now.minutesPerLife, 5);
    EXPECT_EQ(now.livesPerContinue, 1);
    EXPECT_FALSE(now.continuesAllowed);
    EXPECT_EQ(now.matchCountLimit, 7);
    EXPECT_FALSE(now.onlineServices) << "no online-service manager";
    operatorSettings = saved;
    arcadePlayState = savedPlay;
}

} // namespace

} // namespace play_records_test
