/*
 * Checks how a stored library file becomes the two lists of the replay page, own and everyone's.
 * Fixture replays are turned into a file, the save-data utility reads it, a NetworkRadioManager
 * collects the headers over several updates, and replayLibrary is built from that store. The tests
 * then compare slots, counts and record contents. The library and the utility are shared by the
 * whole process, so they are cleared before each load and after each test. The last test needs no
 * file and calls replayPlayScene on bare header bytes.
 */
#include "mydata/MydataKansyou_ReplayFixture.h"
#include "support/VynFolderFixture.h"

#include "mydata/MydataKansyou_ReplayLists.h"
#include "online/NetworkRadioManager.h"
#include "ranking/ReplayToukouData.h"
#include "ranking/ReplayToukouList.h"
#include "runtime/PlayerSaveFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace replay_lists_test {

using namespace replay_fixture;
using namespace mydata::replay;

// A library file in the data folder, read by the utility and the store as the game does.
class ReplayListsTest : public VynFolderFixture {
public:
    void TearDown() override
    {
        // The library is emptied before the store it was built from goes away, and the folder
        // fixture ends last because the utility and the save file are closed before it.
        replayLibrary.clear();
        store.reset();
        ExtSaveDataUtility::destroy();
        PlayerSaveFile::shutdown();
        VynFolderFixture::TearDown();
    }

    // Can be called repeatedly within a test, since it first drops what the previous call built. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void load(const std::vector<uint8_t>& file)
    {
        replayLibrary.clear();
        store.reset();
        ExtSaveDataUtility::destroy();
        writeFile(ExtSaveDataUtility::kFileName, file);
        ASSERT_NE(ExtSaveDataUtility::create(), nullptr);
        store = std::make_unique<NetworkRadioManager>(nullptr, nullptr, nullptr);
        store->showAll = true;
        ASSERT_TRUE(store->requestLocalHeaders());
        // Store and utility are stepped together until both are idle; the limit of 1000 turns a
        // read that never ends into a failed test instead of a hang.
        for (int frame = 0; frame < 1000 && (store->isBusy() || ExtSaveDataUtility::instance()->busy()); ++frame) {
            store->update();
            ExtSaveDataUtility::instance()->update();
        }
        ASSERT_EQ(store->getResult(), 1);
        replayLibrary.build(store.get());
    }

    // The recorded (own) or posting (everyone's) minute of each listed record, in list order.
    std::vector<int> listedSlots(int kind)
    {
        // Turns each list position into the slot its header has in the file: ordinal gives the
        // store's number for the record, and findLocalHeaderIndex gives the slot. Tests can
        // therefore state the expected order as plain slot numbers.
        std::vector<int> slots;
        for (int p = 0; p < replayLibrary.counts[kind]; ++p)
            slots.push_back(store->findLocalHeaderIndex(replayLibrary.ordinal(kind, p)));
        return slots;
    }

    std::unique_ptr<NetworkRadioManager> store;
};

// Leaves origin at 0 and the posting date at its default, so only the recorded time can order
// these replays.
FixtureReplay own(int slot, uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute)
{
    FixtureReplay r;
    r.slot = slot;
    r.year = year, r.month = month, r.day = day, r.hour = hour, r.minute = minute;
    return r;
}

// Sets only the posting date; the recorded time is the same for all of them, so an order by
// recording would not pass the tests.
FixtureReplay everyones(int slot, uint16_t year, uint16_t month, uint16_t day, uint8_t origin = 1)
{
    FixtureReplay r;
    r.slot = slot;
    r.origin = origin;
    r.postYear = year, r.postMonth = month, r.postDay = day;
    return r;
}

TEST_F(ReplayListsTest, ListsAreSplitByOriginNewestFirstAndSlotZeroIsNeverListed)
{
    // In the first case slot 0 is the newest replay, so it would head the list if it were let in.
    // In the wrap case 43 * 10^8 leaves 5,032,704 after 2^32 is taken off, far below the
    // 4,200,000,000 of year 42, so slot 2 comes first.
    struct Case {
        const char* what;
        std::vector<FixtureReplay> replays;
        std::vector<int> ownSlots, everyoneSlots;
    } cases[] = {
        {"slot 0 holds a valid replay", {own(0, 26, 6, 1, 0, 0), own(3, 25, 1, 1, 0, 0)}, {3}, {}},
        {"origin splits the lists",
         {own(1, 20, 1, 1, 0, 0), everyones(2, 20, 3, 1), own(5, 20, 2, 1, 0, 0), everyones(7, 20, 2, 1)},
         {5, 1},
         {2, 7}},
        // Only origin 0 is a replay of this cabinet: every other value is everyone's.
        {"origins 2 and 255 are everyone's",
         {everyones(3, 20, 3, 1, 2), own(4, 20, 1, 1, 0, 0), everyones(6, 20, 1, 1, 255), everyones(8, 20, 2, 1)},
         {4},
         {3, 8, 6}},
        // The year's last minute sorts above the same year's first day.
        {"31 December above 1 January", {own(1, 19, 1, 1, 0, 0), own(2, 19, 12, 31, 23, 59)}, {2, 1}, {}},
        {"minutes order a day", {own(4, 22, 7, 7, 10, 1), own(8, 22, 7, 7, 10, 2), own(6, 22, 7, 7, 9, 59)}, {8, 4, 6}, {}},
        // 43 * 10^8 passes 2^32: a stored year of 43 wraps below a smaller year.
        {"a year of 43 wraps", {own(1, 43, 1, 1, 0, 0), own(2, 42, 1, 1, 0, 0)}, {2, 1}, {}},
        {"everyone's by posting date", {everyones(1, 21, 1, 1), everyones(9, 21, 12, 1), everyones(4, 21, 6, 1)}, {}, {9, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(libraryFile(c.replays));
        EXPECT_EQ(listedSlots(0), c.ownSlots);
        EXPECT_EQ(listedSlots(1), c.everyoneSlots);
        EXPECT_EQ(replayLibrary.counts[0], int(c.ownSlots.size()));
        EXPECT_EQ(replayLibrary.counts[1], int(c.everyoneSlots.size()));
    }
}

TEST_F(ReplayListsTest, SixtyOfAKindKeepTheNewestFifty)
{
    std::vector<FixtureReplay> replays;
    // Runs of 28 days keep every date valid while it rises with the slot: i = 27 is 28 January, i
    // = 28 is 1 February and i = 59 is 4 March in slot 60. The fifty newest are i = 10 to 59,
    // which makes slot 11 the last one kept.
    for (int i = 0; i < 60; ++i) replays.push_back(own(1 + i, 20, 1 + i / 28, 1 + i % 28, 0, 0));
    replays.push_back(everyones(70, 20, 1, 1));
    load(libraryFile(replays));
    ASSERT_EQ(replayLibrary.counts[0], kMaxPerKind);
    EXPECT_EQ(replayLibrary.dropped, 10);
    // Slot 60 holds the newest, slot 11 the fiftieth newest.
    EXPECT_EQ(listedSlots(0).front(), 60);
    EXPECT_EQ(listedSlots(0).back(), 11);
    // The limit counts for each kind separately, so the full own list does not push out everyone's
    // single replay.
    EXPECT_EQ(replayLibrary.counts[1], 1);
}

TEST_F(ReplayListsTest, HostileHeadersAreSkippedAndTheRestListed)
{
    // The three bad headers are dated after slot 1, so any that got through would stand above it
    // in the own list.
    FixtureReplay nine = own(2, 20, 1, 2, 0, 0);
    nine.players = 9;
    FixtureReplay none = own(3, 20, 1, 3, 0, 0);
    none.players = 0;
    FixtureReplay noMagic = own(4, 20, 1, 4, 0, 0);
    noMagic.magic = false;
    load(libraryFile({own(1, 20, 1, 1, 0, 0), nine, none, noMagic, everyones(6, 20, 1, 1)}));
    EXPECT_EQ(listedSlots(0), std::vector<int>({1}));
    EXPECT_EQ(listedSlots(1), std::vector<int>({6}));
    EXPECT_EQ(replayLibrary.skipped, 2);  // the header without magic is no replay to the store
}

TEST_F(ReplayListsTest, RecordsCarryTheLibraryFlagsWinnersDurationAndPoster)
{
    FixtureReplay seen = own(1, 20, 1, 1, 0, 0);
    seen.flags = kFlagSeen | kFlagFavourite;
    // 6001 seconds is 100 * 60 + 1, so the record must give 100 minutes and is not held to two
    // digits.
    seen.seconds = 6001;
    // The second player has a nonzero computer value and the winner mark, which is why hasComputer
    // and mark 1 are expected to be true and mark 0 false.
    seen.playerList = {{u"AKI", 3, 0, 0}, {u"COM", 5, 4, 1}};
    FixtureReplay fresh = everyones(2, 20, 1, 1);
    fresh.poster = u"POSTERNAMEOFSEVENTEENX";  // longer than a record keeps
    fresh.players = 3;
    fresh.playerList = {{u"A", 0, 0, 1}, {u"B", 0, 0, 0}, {u"C", 0, 0, 1}};
    load(libraryFile({seen, fresh}));

    ReplayToukouData* a = replayLibrary.record(0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isNew());
    EXPECT_TRUE(a->isKept());
    EXPECT_TRUE(a->hasComputer());
    EXPECT_EQ(a->getMinutes(), 100);
    EXPECT_EQ(a->getSeconds(), 1);
    const int zero = 0, one = 1;
    EXPECT_FALSE(a->testPlayerMark(&zero));
    EXPECT_TRUE(a->testPlayerMark(&one));
    EXPECT_EQ(replayLibrary.favourites[0], 1);

    ReplayToukouData* b = replayLibrary.record(1, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isNew());
    EXPECT_FALSE(b->isKept());
    EXPECT_FALSE(b->hasComputer());
    const int two = 2;
    EXPECT_TRUE(b->testPlayerMark(&zero));
    EXPECT_FALSE(b->testPlayerMark(&one));
    EXPECT_TRUE(b->testPlayerMark(&two));
    char16_t poster[17] = {};
    b->getPosterName(poster, 17);
    // The name fills all 17 units and leaves no room for a terminator, so the string is built with
    // an explicit length.
    EXPECT_EQ(std::u16string(poster, 17), u"POSTERNAMEOFSEVEN");
    EXPECT_EQ(replayLibrary.record(1, 1), nullptr);
}

TEST_F(ReplayListsTest, ARefillWithMoreReplaysThanTheListHoldsMakesTheListAgain)
{
    // One replay gives a list with room for one, which the three replays below must outgrow.
    load(libraryFile({own(1, 20, 1, 1, 0, 0)}));
    ASSERT_EQ(replayLibrary.lists[0]->getCapacity(), 1);
    // The same library object built again from a store that now has three.
    ExtSaveDataUtility::destroy();
    // The steps of load are repeated by hand because load clears replayLibrary, and the small list
    // has to survive until build meets the larger store.
    store.reset();
    writeFile(ExtSaveDataUtility::kFileName,
              libraryFile({own(1, 20, 1, 1, 0, 0), own(2, 20, 1, 2, 0, 0), own(3, 20, 1, 3, 0, 0)}));
    ASSERT_NE(ExtSaveDataUtility::create(), nullptr);
    store = std::make_unique<NetworkRadioManager>(nullptr, nullptr, nullptr);
    store->showAll = true;
    store->requestLocalHeaders();
    for (int frame = 0; frame < 1000 && store->isBusy(); ++frame) {
        store->update();
        ExtSaveDataUtility::instance()->update();
    }
    bool reset = false;
    replayLibrary.build(store.get(), &reset);
    EXPECT_TRUE(reset);
    EXPECT_EQ(listedSlots(0), std::vector<int>({3, 2, 1}));
}

TEST_F(ReplayListsTest, PlayScenePerSceneKindAndPlayerCount)
{
    // Kind 2 gives scene 6 for one or two players and 23 for three or four; the other kinds tried
    // here, 0, 1 and 5, give 9 and 20 at the same split.
    struct Case {
        uint8_t kind, players;
        int32_t scene;
    } cases[] = {{2, 1, 6}, {2, 2, 6}, {2, 3, 23}, {2, 4, 23}, {1, 2, 9}, {0, 1, 9}, {1, 3, 20}, {5, 4, 20}};
    for (const Case& c : cases) {
        FixtureReplay r;
        r.sceneKind = c.kind;
        r.players = c.players;
        // The casts make the message print numbers, as a uint8_t would be streamed as a character.
        EXPECT_EQ(replayPlayScene(headerBytes(r).data()), c.scene) << int(c.kind) << " " << int(c.players);
    }
}

} // namespace replay_lists_test
