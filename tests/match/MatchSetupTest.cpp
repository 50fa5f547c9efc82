/*
 * Tests the routines that fill the global match settings and roster before a match: solo, local,
 * endless, online and attract-demo set-ups, plus the helpers that release substitutes, pick the
 * lead input slot and name the roster. Each test calls a set-up and then reads the globals back,
 * so the fixture resets them around every test and puts one known player record in the table.
 * Several tests plant values before the call, to show which bytes a set-up writes and which it
 * leaves. A computer number of 0 in an entry's slot flags stands for a human throughout.
 */
#include "match/MatchSetup.h"

#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/UserIdManager.h"
#include "support/SeatedUsers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace match_setup_test {

namespace {

// Turns a name field into a string so that expectations compare the text and not the pointers. It
// reads up to the zero unit, so the field must be terminated even when the name has its full 16
// characters.
std::u16string name(const char16_t* units) { return std::u16string(units); }

class MatchSetupTest : public ::testing::Test {
protected:
    // The globals outlive a test, so they are reset here as well as in TearDown. The table is
    // cleared before the record is created because the lines after it write to entry 0 and expect
    // the new record there.
    void SetUp() override
    {
        matchSettings = MatchSettings{};
        matchRoster = MatchRoster{};
        playerTableClear();
        playerSaveCreate(77, u"Alice");
        // Only the low byte is replaced, and the higher flag bits stay. That byte is the favourite
        // character, which the solo test expects back as 9 in slot 0.
        playerTable.entries[0].game.profileFlags = (playerTable.entries[0].game.profileFlags & ~0xFFu) | 9u;
        playerTable.entries[0].net.rating = 2345;
        playerTable.entries[0].net.league = 7;
    }
    void TearDown() override
    {
        // This runs after every test, though just one of them loads the system text.
        systemTextFree();
        playerTableClear();
        matchSettings = MatchSettings{};
    }
};

TEST_F(MatchSetupTest, SoloMakesSlotZeroTheHumanWithTheFavouriteAndTheRestComputers)
{
    // A fill that no default would give, so a set-up that cleared or rewrote the options would
    // show in the check of byte 15.
    std::memset(matchSettings.options, 0x5A, sizeof matchSettings.options);
    matchSettings.entryScreen = 1;
    matchSetupSolo(1, 3);
    EXPECT_EQ(matchSettings.sceneKind, SceneKind::Single);
    EXPECT_EQ(matchSettings.matchKind, MatchKind::Ordinary);
    EXPECT_EQ(matchSettings.rule, 1);
    EXPECT_EQ(matchSettings.playerCount, 3);
    EXPECT_EQ(matchSettings.entryScreen, 1) << "the marker byte is kept";
    EXPECT_EQ(matchSettings.options[15], 0x5A) << "the option bytes are untouched";
    EXPECT_EQ(matchSettings.entries[0].character, 9);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[0]), 0);
    EXPECT_EQ(matchSettings.entries[1].character, 4);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[1]), 1);
    EXPECT_EQ(matchSettings.entries[2].character, 15);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[2]), 2);
    EXPECT_EQ(name(matchSettings.entries[1].name), u"COM 1");
    EXPECT_EQ(name(matchSettings.entries[2].name), u"COM 2");
    EXPECT_EQ(matchSettings.entries[0].rating, 2345);
    EXPECT_EQ(matchSettings.entries[0].league, 7);
    // Each entry's default computer strength is its character's class (characters 9, 4, 15).
    const int classes[3] = {2, 5, 6};
    // The strength is a bit field inside comFlags, so it is masked and shifted down before the
    // comparison. Slot 0 has one too, although a human plays it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((matchSettings.entries[i].comFlags & kComStrengthMask) >> kComStrengthShift, classes[i]) << i;
}

// The local player's entry carries its network values: the replay library classes a match by
// them, and the result screens show them.
TEST_F(MatchSetupTest, TheLocalEntryTakesTheNetworkValuesOfThePlayersData)
{
    struct Case {
        uint8_t prefecture;
        uint8_t region;
        uint8_t homeRegion;
    };
    // The prefecture wins when it is set: 13 with region 60 gives 13. A prefecture of 0 falls back
    // to the region, giving 60, and with both at 0 the result is 0.
    for (const Case c : {Case{13, 60, 13}, Case{0, 60, 60}, Case{0, 0, 0}}) {
        SCOPED_TRACE(int(c.prefecture));
        PlayerSaveNet& net = playerTable.entries[0].net;
        net.rankingCaches[0].ownValue = 41;
        net.rankingCaches[1].ownValue = 77;
        net.ratedMatches = 123;
        net.hometownPrefecture = c.prefecture;
        net.hometownRegion = c.region;
        matchSetupLocal(1, 2, 1);
        const MatchEntry& e = matchSettings.entries[0];
        EXPECT_EQ(e.rating, 2345);
        EXPECT_EQ(e.league, 7);
        EXPECT_EQ(e.rankingValueA, 41u);
        EXPECT_EQ(e.rankingValueB, 77u);
        EXPECT_EQ(e.ratedMatches, 123);
        EXPECT_EQ(e.homeRegion, c.homeRegion);
        EXPECT_EQ(matchSettings.entries[1].rankingValueA, 0u) << "only entry 0 is the local player's";
    }
}

TEST_F(MatchSetupTest, CountsOutsideTheFourEntriesAreClamped)
{
    matchSetupSolo(0, 9);
    EXPECT_EQ(matchSettings.playerCount, 4);
    matchSetupSolo(0, -3);
    EXPECT_EQ(matchSettings.playerCount, 1);
    // Both counts are out of range: 7 players become 4, and 12 computers cover no more than those
    // 4 slots. That leaves no human, so slot 0 has a computer number too.
    matchSetupLocal(0, 7, 12);
    EXPECT_EQ(matchSettings.playerCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NE(entryComputerNumber(matchSettings.entries[i]), 0) << i;
    matchSetupLocal(0, 2, -5);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[1]), 0) << "a negative computer count is none";
    // The first argument is the player count and the second the local slot, which is held to the
    // last entry: 9 becomes 3.
    matchSetupOnline(40, 9);
    EXPECT_EQ(matchSettings.playerCount, 4);
    EXPECT_EQ(matchSettings.localSlot, 3);
}

TEST_F(MatchSetupTest, LocalVersusNumbersTheComputersBySlotAndNamesThemInOrder)
{
    // Computers take the last slots: with 4 players and 2 computers, slots 0 and 1 are human. The
    // computer number follows the slot (2 and 3), while the name counts computers from 1, so slot
    // 2 is "COM 1".
    matchSetupLocal(1, 4, 2);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[0]), 0);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[1]), 0);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[2]), 2);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[3]), 3);
    EXPECT_EQ(name(matchSettings.entries[2].name), u"COM 1");
    EXPECT_EQ(name(matchSettings.entries[3].name), u"COM 2");
    EXPECT_EQ(name(matchSettings.entries[3].secondName), u"COM 2");
    EXPECT_EQ(name(matchSettings.entries[1].name), u"") << "no player record at slot 1";
}

// Computer number 0 marks a human: a set-up of computers only must number slot 0 too.
TEST_F(MatchSetupTest, LocalVersusOfComputersOnlyLeavesNoSlotToAHuman)
{
    for (int count = 1; count <= 4; ++count) {
        matchSetupLocal(1, count, count);
        std::set<int> numbers;
        for (int i = 0; i < count; ++i) {
            const MatchEntry& e = matchSettings.entries[i];
            EXPECT_NE(entryComputerNumber(e), 0) << "slot " << i << " of " << count;
            // A repeated number would not grow the set, so the size check after the loop fails
            // when two slots share one.
            numbers.insert(entryComputerNumber(e));
            // Computers are named by their running count, never from the player table.
            EXPECT_EQ(name(e.name), u"COM " + std::u16string(1, char16_t(u'1' + i))) << i;
        }
        EXPECT_EQ(numbers.size(), static_cast<size_t>(count)) << "each computer has its own number";
    }
}

TEST_F(MatchSetupTest, SystemTextNamesAreNeverAPrintfFormat)
{
    systemTextLoad();
    // Text 83 is the pattern for computer names. The doubled percent sign comes out as a single
    // one, so the expected name has 15 characters and does not reach the cut, which the longer
    // text below tests.
    systemTextStore(systemTextTable, 83, u"%s%n%x CPU%d%% %d");
    matchSetupLocal(1, 2, 1);
    // The first %d takes the number; every other sequence stays text, cut at 16 characters.
    EXPECT_EQ(name(matchSettings.entries[1].name), u"%s%n%x CPU1% %d");
    // With the number filled in, this text has 25 characters. The cut keeps "VERY LONG COMPUT", so
    // the number itself is lost.
    systemTextStore(systemTextTable, 83, u"VERY LONG COMPUTER NAME %d");
    matchSetupLocal(1, 2, 1);
    EXPECT_EQ(name(matchSettings.entries[1].name).size(), 16u);
}

TEST_F(MatchSetupTest, EndlessWritesTwoEntriesTheSecondEmpty)
{
    // Planted before the call: the set-up writes entries 0 and 1 although the player count is 1,
    // and must not reach entry 2.
    matchSettings.entries[2].character = 11;
    matchSetupSingle(0);
    EXPECT_EQ(matchSettings.sceneKind, SceneKind::Endless);
    EXPECT_EQ(matchSettings.playerCount, 1);
    EXPECT_FALSE(entryIsEmpty(matchSettings.entries[0]));
    EXPECT_TRUE(entryIsEmpty(matchSettings.entries[1]));
    EXPECT_EQ(matchSettings.entries[1].character, 1);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[1]), 1);
    EXPECT_EQ(matchSettings.entries[2].character, 11) << "entries beyond those written keep their contents";
}

TEST_F(MatchSetupTest, OnlineWritesOnlyItsSlots)
{
    // Markers in the two slots beyond a two-player match, which the set-up must leave as they are.
    matchSettings.entries[2].character = 23;
    matchSettings.entries[3].rating = 99;
    matchSetupOnline(2, 1);
    EXPECT_EQ(matchSettings.matchKind, MatchKind::Network);
    EXPECT_EQ(matchSettings.rule, 1);
    EXPECT_EQ(matchSettings.localSlot, 1);
    EXPECT_EQ(matchSettings.entries[0].character, 2);
    EXPECT_EQ(matchSettings.entries[1].character, 15);
    EXPECT_EQ(matchSettings.entries[2].character, 23);
    EXPECT_EQ(matchSettings.entries[3].rating, 99);
}

TEST_F(MatchSetupTest, AttractDemoDrawsDistinctCharactersAndStrengthsFromTheGenerator)
{
    // The seeds include both ends of the 32-bit range, since distinct characters must not depend
    // on a lucky state.
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        randSeed(seed);
        matchSetupAttractDemo({0, 4});
        std::set<int> characters;
        for (int i = 0; i < 4; ++i) {
            const MatchEntry& e = matchSettings.entries[i];
            characters.insert(e.character);
            EXPECT_GE(e.character, 0);
            EXPECT_LT(e.character, 24);
            const int strength = (e.comFlags & kComStrengthMask) >> kComStrengthShift;
            EXPECT_GE(strength, 5);
            EXPECT_LE(strength, 7);
            EXPECT_EQ(e.slotFlags & kSlotKindMask, 2);
            EXPECT_EQ(entryComputerNumber(e), i + 1);
        }
        // Characters are drawn from 24, so repeats are possible unless the set-up prevents them. A
        // repeat would leave fewer than 4 members in the set.
        EXPECT_EQ(characters.size(), 4u) << "seed " << seed;
        EXPECT_EQ(matchSettings.sceneKind, SceneKind::AttractDemo);
    }
    // From state 0 the first draw is 2531011 >> 16 = 38: d = 38 * 24 >> 16 = 0.
    randSeed(0);
    matchSetupAttractDemo({1, 1});
    EXPECT_EQ(matchSettings.entries[0].character, 0);
    EXPECT_NE(randState, 0u) << "the generator's state is written back";
}

TEST_F(MatchSetupTest, ReleasingSubstitutesClearsOnlyMarkedEntries)
{
    // No computers are asked for, so all the computer numbers start at 0 and the values or-ed in
    // below are exactly 3 and 2.
    matchSetupLocal(1, 4, 0);
    matchSettings.entries[1].slotFlags |= 3 << kSlotComputerShift;
    // The substitute mark shares the field with the layout. Releasing strips the mark and keeps
    // layout 4, while entry 2, a computer without the mark, keeps its number.
    matchSettings.entries[1].keyLayout = kKeySubstitute | 4;
    matchSettings.entries[2].slotFlags |= 2 << kSlotComputerShift;
    matchSettingsReleaseSubstitutes();
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[1]), 0);
    EXPECT_EQ(matchSettings.entries[1].keyLayout, 4);
    EXPECT_EQ(entryComputerNumber(matchSettings.entries[2]), 2);
}

TEST_F(MatchSetupTest, LeadInputSlotPrefersTheSetWinnerThenTheFirstHuman)
{
    matchSetupLocal(1, 4, 0);
    // An input slot of 4 means none, as the valid ones are 0 to 3. The steps below build on each
    // other, each adding a condition that outranks the one before.
    for (MatchEntry& e : matchSettings.entries) e.inputSlot = 4;
    matchSettings.localSlot = 2;
    EXPECT_EQ(matchLeadInputSlot(), 2) << "no human with an input slot";
    // The input slots differ from the entry indices on purpose: entry 1 holds 3 and entry 3 holds
    // 0, so returning the index by mistake would fail.
    matchSettings.entries[1].inputSlot = 3;
    matchSettings.entries[3].inputSlot = 0;
    EXPECT_EQ(matchLeadInputSlot(), 3);
    matchSettings.entries[3].slotFlags |= kSlotSetWinner;
    EXPECT_EQ(matchLeadInputSlot(), 0);
    matchSettings.matchKind = MatchKind::Replay;
    EXPECT_EQ(matchLeadInputSlot(), 2) << "replays follow the local slot";
}

// Two people at the machine: the start-up user has saved data of its own and plays under its
// names; the second user of the platform's user service has no player record, so its slot
// gets an empty name, as does a third person with no user behind the slot.
TEST_F(MatchSetupTest, LocalVersusNamesOnlyThePersonsWithAPlayerRecord)
{
    const support::SeatedUsers users;
    // The fixture's record belongs to id 77, which is not the start-up user here, so the table is
    // emptied and the record made again under that user's id.
    playerTableClear();
    playerSaveCreate(UserIdManagerWin::user1(), u"Alice");

    matchSetupLocal(1, 4, 1);
    EXPECT_EQ(name(matchSettings.entries[0].name), u"Alice") << "saved data goes first";
    EXPECT_EQ(name(matchSettings.entries[1].name), u"") << "no player record: no name";
    EXPECT_EQ(name(matchSettings.entries[1].secondName), u"");
    EXPECT_EQ(name(matchSettings.entries[2].name), u"") << "nobody sits at slot 2";
    EXPECT_EQ(name(matchSettings.entries[3].name), u"COM 1");

}

TEST_F(MatchSetupTest, RosterNamesAndCharacters)
{
    rosterSetDefaultCharacters();
    const int32_t expected[8] = {0, 4, 15, 19, 6, 8, 11, 13};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(matchRoster.entries[i].character, expected[i]);
    // Entries 5 and 7 become computers. The humans' names still follow the entry index, so entry 6
    // is "PLAYER 7" even with a computer before it.
    matchRoster.entries[5].slotFlags = 1 << kSlotComputerShift;
    matchRoster.entries[7].slotFlags = 2 << kSlotComputerShift;
    rosterFillNames();
    EXPECT_EQ(name(matchRoster.entries[0].name), u"PLAYER 1");
    EXPECT_EQ(name(matchRoster.entries[6].name), u"PLAYER 7");
    EXPECT_EQ(name(matchRoster.entries[5].name), u"COM 1");
    EXPECT_EQ(name(matchRoster.entries[7].name), u"COM 2");
}

} // namespace

} // namespace match_setup_test
