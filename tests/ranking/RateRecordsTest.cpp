// The rate ranking records: a ranked player's row and the four ranking lists, filled from
// ranking lists written as the ranking service sends them, names and indices from that
// service held to the records' bounds.

#include <gtest/gtest.h>

#include "formats/RankingListWriter.h"
#include "online/RankingList.h"
#include "ranking/RateListData.h"
#include "ranking/RateUserData.h"
#include "online/NetworkRankingManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/SystemTextTable.h"
#include "support/ScriptedRanking.h"

#include <cstring>
#include <string>
#include <vector>

namespace rate_records_test {

namespace {

// Checks the row and list records first through their own setters, then through fillList, which
// turns a RankingList into rows of text and indices. Input lists come from listOf, which packs
// entry specs into the bytes fillList reads; the last test instead sends a scripted answer through
// NetworkRankingManager::update. The fillList tests depend on two globals, playerTable and
// systemTextTable, which the RateListFill fixture sets before each test and clears after it.
// Strings are compared through this helper, which turns a null pointer into "<null>" so that a
// missing text fails the comparison without being dereferenced.
std::u16string text(const char16_t* t) { return t ? std::u16string(t) : std::u16string(u"<null>"); }

TEST(RateUserDataTest, FreshRecordAndCharacterMapping)
{
    RateUserData u;
    EXPECT_EQ(u.getCharacter(), -1) << "an empty row";
    EXPECT_EQ(text(u.getName()), u"");
    EXPECT_EQ(u.getHometown(), 0);
    EXPECT_FALSE(u.hasLeagueMark());
    EXPECT_EQ(u.league, 0);
    EXPECT_EQ(u.rank, 0);

    struct Case {
        int id, stored;
    };
    // Ids 0 to 23 are stored as they are, 24 and 25 map to characters 2 and 6, and larger ids fall
    // back to 0. Negative ids pass through unchanged, which keeps -1 usable as the mark of an
    // empty row.
    for (const Case& c : {Case{24, 2}, Case{25, 6}, Case{26, 0}, Case{1000, 0}, Case{-1, -1}, Case{0, 0}, Case{23, 23},
                          Case{-7, -7}}) {
        u.setCharacter(c.id);
        EXPECT_EQ(u.getCharacter(), c.stored) << c.id;
    }
}

TEST(RateUserDataTest, TextsKeepAtMostNineteenUnits)
{
    RateUserData u;
    const char16_t longText[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // With no length given, the 26 letters are cut after S, the 19th.
    u.setName(longText);
    EXPECT_EQ(text(u.getName()), u"ABCDEFGHIJKLMNOPQRS");
    u.setName(longText, 5);
    EXPECT_EQ(text(u.getName()), u"ABCDE");
    // A negative length gives an empty text; it must not turn into a huge unsigned count.
    u.setName(longText, -3);
    EXPECT_EQ(text(u.getName()), u"");
    // The length 40 is longer than the source itself, so the result shows the limit of 19 applied
    // over the caller's length.
    u.setDanText(longText, 40);
    EXPECT_EQ(text(u.getDanText()), u"ABCDEFGHIJKLMNOPQRS");
    u.setLeagueText(nullptr);
    EXPECT_EQ(text(u.getLeagueText()), u"");
}

TEST(RateListDataTest, FreshListsAndBounds)
{
    RateListData d;
    // Lists 1 and 3 hold one row more than lists 0 and 2. A fresh list reports its full capacity
    // as its count although its rows are still empty.
    const int capacities[] = {20, 21, 20, 21};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.getCount(k), capacities[k]) << k;
        for (int i = 0; i < capacities[k]; ++i) {
            ASSERT_NE(d.getEntry(k, i), nullptr) << k << "/" << i;
            EXPECT_EQ(d.getEntry(k, i)->getCharacter(), -1);
            EXPECT_TRUE(d.isUnseen(k, i));
            EXPECT_FALSE(d.isLocalPlayer(k, i));
        }
        // Past the capacity: nothing to read or write.
        EXPECT_EQ(d.getEntry(k, capacities[k]), nullptr);
        EXPECT_EQ(d.getEntry(k, -1), nullptr);
        EXPECT_FALSE(d.isUnseen(k, capacities[k]));
        // Writes past the capacity are dropped without an error, and the read below confirms that
        // no flag was set.
        d.setLocalPlayer(k, capacities[k], 1);
        d.setUnseen(k, 1000, 0);
        EXPECT_FALSE(d.isLocalPlayer(k, capacities[k]));
    }
    for (int k : {-1, 4, 100}) {
        EXPECT_EQ(d.getCount(k), 0);
        EXPECT_EQ(d.getEntry(k, 0), nullptr);
        EXPECT_FALSE(d.isUnseen(k, 0));
        d.setCount(k, 3);
        d.setUnseen(k, 0, 0);
    }
    // The setUnseen calls with list indices -1, 4 and 100 must not have landed in a real list, so
    // the first row of list 0 is still unseen.
    EXPECT_TRUE(d.isUnseen(0, 0));

    struct Count {
        int list, requested, stored;
    };
    // A requested count is held between 0 and the list's own capacity: 30 becomes 21 in list 1 but
    // 20 in list 0, and -5 becomes 0.
    for (const Count& c : {Count{1, 30, 21}, Count{0, 30, 20}, Count{3, 21, 21}, Count{2, 7, 7}, Count{0, -5, 0},
                           Count{1, 0, 0}}) {
        d.setCount(c.list, c.requested);
        EXPECT_EQ(d.getCount(c.list), c.stored) << c.list << " " << c.requested;
    }

    // The registered count is shared by a pair of lists, 0 with 1 and 2 with 3, so a value set
    // through one is read through the other. List 4 belongs to no pair: its write is dropped and
    // it reads 0.
    d.setRegisteredCount(1, 500);
    EXPECT_EQ(d.getRegisteredCount(0), 500);
    d.setRegisteredCount(2, 40);
    EXPECT_EQ(d.getRegisteredCount(3), 40);
    d.setRegisteredCount(4, 9);
    EXPECT_EQ(d.getRegisteredCount(4), 0);
    EXPECT_EQ(d.getRegisteredCount(-1), 0);
    EXPECT_EQ(d.getRegisteredCount(0), 500);
}

// A list as the ranking manager holds it, its entries made by the ranking list writer.
RankingList listOf(const std::vector<Formats::RankingEntrySpec>& entries, int32_t ownIndex, uint32_t total)
{
    RankingList list;
    // Entries past the given ones and fields not set below are then zero instead of leftover
    // memory.
    std::memset(&list, 0, sizeof list);
    const std::vector<uint8_t> bytes = Formats::writeRankingEntries(entries);
    // The copy has no bound of its own, so callers must pass no more entries than list.entries
    // holds; the tests here pass at most 20.
    std::memcpy(list.entries, bytes.data(), bytes.size());
    list.count = static_cast<uint16_t>(entries.size());
    list.ownIndex = ownIndex;
    list.total = total;
    return list;
}

// Gives each test one zeroed local player and the two words that rank and league texts are built
// from.
class RateListFill : public ::testing::Test {
protected:
    void SetUp() override
    {
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        // Texts 81 and 82 become the prefixes in "Rank 12" and "League 3". The table only points
        // into the strings in narrow, so those must not be changed while it is in use.
        for (int i : {81, 82}) {
            const char* words = i == 81 ? "Rank" : "League";
            narrow[i] = words;
            texts.narrow[i] = const_cast<char*>(narrow[i].c_str());
        }
        systemTextTable = &texts;
    }
    void TearDown() override
    {
        // The global points at a member of this fixture, so it has to be reset before the fixture
        // is destroyed.
        systemTextTable = nullptr;
        playerTableClear();
    }

    SystemTextTable texts;
    std::string narrow[SystemTextTable::kEntries];
};

TEST_F(RateListFill, EntriesBecomeRows)
{
    // The icon parts and most other values differ from each other, so that two swapped fields
    // would show up in the checks below.
    Formats::RankingEntrySpec e;
    e.name = u"Mika";
    e.homeRegion = 15;
    e.league = 3;
    e.rank = 12;
    e.character = 25;
    e.rating = 2150;
    e.position = 7;
    e.leagueMark = 9;
    e.leagueMarkType = 4;
    e.iconPicture = 100;
    e.iconFrame = 20;
    e.iconBackground = 10;
    RateListData d;
    d.fillList(2, listOf({e}, -1, 321));
    EXPECT_EQ(d.getCount(2), 1);
    EXPECT_EQ(d.getRegisteredCount(3), 321);
    const RateUserData* u = d.getEntry(2, 0);
    EXPECT_EQ(text(u->getName()), u"Mika");
    EXPECT_EQ(u->getCharacter(), 6);
    EXPECT_EQ(text(u->getRatingText()), u"2150");
    EXPECT_EQ(text(u->getDanText()), u"Rank 12");
    EXPECT_EQ(u->rank, 12);
    EXPECT_EQ(text(u->getLeagueText()), u"League 3");
    EXPECT_EQ(u->league, 3);
    EXPECT_EQ(u->getHometown(), 15);
    // Both rank texts are filled from the entry's single position.
    EXPECT_EQ(text(u->getNationalRankText()), u"7");
    EXPECT_EQ(text(u->getRegionalRankText()), u"7");
    EXPECT_TRUE(u->hasLeagueMark());
    EXPECT_EQ(u->leagueMarkType, 4);
    // The icon code is picture, background, frame; the entry keeps frame before background.
    EXPECT_EQ(u->iconCode[0], 100);
    EXPECT_EQ(u->iconCode[1], 10);
    EXPECT_EQ(u->iconCode[2], 20);
    EXPECT_FALSE(d.isLocalPlayer(2, 0));
    EXPECT_EQ(d.getEntry(2, 1)->getCharacter(), -1) << "entries past the count stay as they were";
}

TEST_F(RateListFill, NamesAreCleanedAndCut)
{
    struct Case {
        const char* what;
        std::u16string name;
        std::u16string shown;
    };
    const std::u16string sixteen = u"ABCDEFGHIJKLMNOP";
    const Case cases[] = {
        {"16 units", sixteen, sixteen},
        {"17 units", sixteen + u"Q", sixteen + u"\u2026"},
        {"40 units, no terminator in the entry", sixteen + u"QRSTUVWXYZabcdefghijklmn", sixteen + u"\u2026"},
        {"17 units with a text code", u"ABCDEFGH\uF801IJKLMNOP", sixteen},
        {"a colour code and its argument cut", u"AB\uF800CD", u"ABCD"},
        {"empty", u"", u""},
    };
    std::vector<Formats::RankingEntrySpec> entries;
    for (const Case& c : cases) {
        Formats::RankingEntrySpec e;
        e.name = c.name;
        e.tailFill = 0x41;  // letters right after the name field: a reader past it would show them
        entries.push_back(e);
    }
    RateListData d;
    d.fillList(0, listOf(entries, -1, 6));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(text(d.getEntry(0, int(i))->getName()), cases[i].shown) << cases[i].what;
}

TEST_F(RateListFill, TheLocalPlayersIconComesFromHisSavedSetting)
{
    // Picture 155, background 29, frame 7 in the profile word.
    playerTable.entries[0].game.profileFlags2 = (155u << 7) | (29u << 15) | (7u << 23) | 1u;
    // Each entry carries its own icon, and row 1 would show 2, 3, 4 if the profile word were
    // ignored. Row 2 must still show its entry's 3, 4, 5.
    std::vector<Formats::RankingEntrySpec> entries(3);
    for (int i = 0; i < 3; ++i) {
        entries[size_t(i)].iconPicture = uint8_t(i + 1);
        entries[size_t(i)].iconBackground = uint8_t(i + 2);
        entries[size_t(i)].iconFrame = uint8_t(i + 3);
    }
    RateListData d;
    d.fillList(1, listOf(entries, 1, 3));
    EXPECT_FALSE(d.isLocalPlayer(1, 0));
    EXPECT_TRUE(d.isLocalPlayer(1, 1));
    const uint8_t* own = d.getEntry(1, 1)->iconCode;
    EXPECT_EQ(own[0], 155);
    EXPECT_EQ(own[1], 29);
    EXPECT_EQ(own[2], 7);
    const uint8_t* other = d.getEntry(1, 2)->iconCode;
    EXPECT_EQ(other[0], 3);
    EXPECT_EQ(other[1], 4);
    EXPECT_EQ(other[2], 5);
}

// A list claiming more entries than the records hold fills the records it has; a list index
// outside 0-3 fills nothing.
TEST_F(RateListFill, ListsLargerThanTheRecordsAndUnknownLists)
{
    RankingList list = listOf(std::vector<Formats::RankingEntrySpec>(20), -1, 20);
    // Only 20 entries are really there; the count of 65535 has to be cut to the capacity before
    // rows are read.
    list.count = 0xFFFF;
    RateListData d;
    d.fillList(0, list);
    EXPECT_EQ(d.getCount(0), 20);
    // Character 0 instead of the fresh -1 proves that the last row was really filled.
    EXPECT_EQ(d.getEntry(0, 19)->getCharacter(), 0);
    d.fillList(4, list);
    d.fillList(-1, list);
    EXPECT_EQ(d.getRegisteredCount(2), 0);
}

// Takes the place of the manager's save flush: it writes nothing and reports success.
bool noFlush() { return true; }

// A hostile service's answer (every byte 0xFF, an own index past the list) through the
// ranking manager into the records: bounded names and counts, no entry past the list.
TEST_F(RateListFill, AHostileServicesListStaysInsideTheRecords)
{
    ScriptedRanking service;
    ScriptedRanking::Answer hostile;
    // The answer has 25 entries, more than the 20 that the manager is expected to keep, and the
    // own index 40 lies past even those.
    hostile.entries.assign(25 * Ranking_Win::kEntryBytes, 0xFF);
    hostile.ownIndex = 40;
    hostile.total = 0xFFFFFFFF;
    service.answers[1] = hostile;
    service.requestRanking(1, 1, 25);
    // The manager is given plain pointers to the service and to this buffer, so both are declared
    // before it and outlive it.
    std::vector<RankingList> lists(NetworkRankingManager::kLists);
    NetworkRankingManager manager(&service);
    manager.flushSave = noFlush;
    // The manager is put by hand into the state of waiting for list 1, since the request was made
    // on the service directly.
    manager.listBuffer = lists.data();
    manager.listIndex = 1;
    manager.state = NetworkRankingManager::kRequested;
    manager.ready = 1;
    // The limit of ten updates makes a manager that never leaves the requested state fail the
    // check below instead of hanging the test.
    for (int i = 0; i < 10 && manager.state == NetworkRankingManager::kRequested; ++i) manager.update();
    ASSERT_EQ(lists[1].count, 20);

    RateListData d;
    d.fillList(1, lists[1]);
    EXPECT_EQ(d.getCount(1), 20);
    EXPECT_EQ(d.getEntry(1, 20)->getCharacter(), -1) << "the 21st record is left as it was";
    for (int i = 0; i < 20; ++i) {
        const RateUserData* u = d.getEntry(1, i);
        // 17 is the longest cleaned name: 16 units and the ellipsis.
        EXPECT_LE(text(u->getName()).size(), 17u) << i;
        EXPECT_FALSE(d.isLocalPlayer(1, i)) << i;
        // A rating with all its bits set reads as -1 when taken as a signed number.
        EXPECT_EQ(text(u->getRatingText()), u"-1") << i;
    }
    // The total 0xFFFFFFFF would be -1 as a signed number, so it is capped at the largest positive
    // value. It was filled through list 1 and is read through its partner, list 0.
    EXPECT_EQ(d.getRegisteredCount(0), 0x7FFFFFFF) << "an unsigned count stays positive";
}

} // namespace

} // namespace rate_records_test
