// The replay-list manager: the local replay store through the save-data utility, the
// station request on a platform without a ranking service, the merged station list, and the
// byte-order conversion of a held replay.

#include "support/VynFolderFixture.h"

#include "online/DataStore_Win.h"
#include "online/NetworkRadioManager.h"
#include "online/Ranking_Win.h"
#include "runtime/DataConvert.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace network_radio_manager_test {
namespace {

using Manager = NetworkRadioManager;
namespace R = Nubi::Replay;

// A replay in the game's own order (little-endian) with `games` game entries, recognisable
// words in the header, the slot blocks and the game table, and its byte-order byte.
std::vector<uint8_t> heldReplay(uint16_t games, uint8_t seed = 1)
{
    std::vector<uint8_t> r(Manager::kHeldReplayBytes, 0);
    for (size_t i = 0; i < Manager::kReplayBytes; ++i) r[i] = static_cast<uint8_t>(seed + i * 13);
    R::ReplayHeader h;
    std::memcpy(&h, r.data(), sizeof h);
    h.magic = R::kReplayMagic;
    h.version = 22;
    h.playerCount = 2;
    h.gameCount = games;
    h.duration = 0x1234;
    h.year = 19;
    std::memcpy(r.data(), &h, sizeof h);
    r[Manager::kReplayBytes] = Manager::kOrderLittle;
    return r;
}

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TEST(NetworkRadioByteOrder, ARoundTripRestoresTheReplayAndTheSameOrderChangesNothing)
{
    const std::vector<uint8_t> original = heldReplay(3);
    std::vector<uint8_t> r = original;
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderBig));
    EXPECT_EQ(r[Manager::kReplayBytes], Manager::kOrderBig);
    // The stored form is big-endian: the duration word reads the other way round.
    EXPECT_EQ(r[0x16], 0x12);
    EXPECT_EQ(r[0x17], 0x34);
    EXPECT_EQ(readU16(r.data() + 0x14), 0x0300) << "the game count in stored order";
    // A game entry inside the count is converted, one past it is not.
    const size_t entry2 = R::kGameAreaOffset + 2 * R::kGameEntryBytes;
    const size_t entry3 = R::kGameAreaOffset + 3 * R::kGameEntryBytes;
    EXPECT_EQ(r[entry2], original[entry2 + 3]);
    EXPECT_EQ(r[entry3], original[entry3]);
    const std::vector<uint8_t> stored = r;
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderBig));
    EXPECT_EQ(r, stored) << "already in that order";
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderLittle));
    EXPECT_EQ(r, original);
}

TEST(NetworkRadioByteOrder, AGameCountPastTheGameAreaIsRefusedBeforeConversion)
{
    for (uint8_t order : {Manager::kOrderLittle, Manager::kOrderBig}) {
        std::vector<uint8_t> r = heldReplay(1440);
        ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), order));  // 1440 games fill the area
        r = heldReplay(1441);
        if (order == Manager::kOrderBig) {
            // The same count as a big-endian replay holds it.
            r[0x14] = 0x05;
            r[0x15] = 0xA1;
            r[Manager::kReplayBytes] = Manager::kOrderBig;
        }
        const std::vector<uint8_t> before = r;
        EXPECT_FALSE(Manager::setReplayByteOrder(r.data(), order ^ 1));
        EXPECT_EQ(r, before) << "order " << int(order);
    }
    std::vector<uint8_t> r = heldReplay(1);
    r[Manager::kReplayBytes] = 7;  // neither order
    EXPECT_FALSE(Manager::setReplayByteOrder(r.data(), Manager::kOrderBig));
    EXPECT_FALSE(Manager::setReplayByteOrder(nullptr, Manager::kOrderBig));
}

TEST(NetworkRadioByteOrder, TheConversionWorkerRunsTheInstalledConversion)
{
    Manager manager(nullptr, nullptr, nullptr);  // installs the conversion
    DataConvert* worker = DataConvert::create();
    std::vector<uint8_t> r = heldReplay(2);
    const std::vector<uint8_t> original = r;
    worker->lock->enter();
    worker->replay = r.data();
    worker->byteOrder = Manager::kOrderBig;
    worker->command = DataConvert::kCommandConvert;
    worker->lock->leave();
    ASSERT_EQ(worker->thread->kick(), 0);
    worker->thread->waitIdle();
    EXPECT_EQ(r[Manager::kReplayBytes], Manager::kOrderBig);
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderLittle));
    EXPECT_EQ(r, original);
    DataConvert::destroy();
}

ReplayListEntry stationEntry(const char16_t* poster, uint64_t id, uint8_t tagA, uint8_t tagB = 0, uint8_t version = 22)
{
    ReplayListEntry e;
    std::memset(&e, 0, sizeof e);
    e.header.version = version;
    std::memcpy(e.header.ownerName, poster, std::char_traits<char16_t>::length(poster) * 2);
    e.header.tags[0] = tagA;
    e.header.tags[1] = tagB;
    e.replayId = id;
    return e;
}

std::vector<uint64_t> ids(const std::vector<ReplayListEntry>& list)
{
    std::vector<uint64_t> out;
    for (const ReplayListEntry& e : list) out.push_back(e.replayId);
    return out;
}

TEST(NetworkRadioStation, OnThisPlatformARequestIsBusyTwoFramesAndEndsWithoutLists)
{
    for (bool withRanking : {false, true}) {
        Ranking_Win ranking;
        Manager manager(withRanking ? &ranking : nullptr, nullptr, nullptr);
        ASSERT_TRUE(manager.requestStationLists());
        EXPECT_TRUE(manager.isBusy());
        EXPECT_FALSE(manager.requestStationLists()) << "one request at a time";
        manager.update();
        EXPECT_TRUE(manager.isBusy());
        manager.update();
        EXPECT_FALSE(manager.isBusy());
        EXPECT_EQ(manager.getResult(), 0);
        EXPECT_TRUE(manager.mergedList().empty());
        EXPECT_EQ(manager.doneFlags() & Manager::kStationMerged, 0u);
        uint8_t destination[16];
        EXPECT_FALSE(manager.requestReplay(destination, 0, 4)) << "nothing to fetch";
    }
}

TEST(NetworkRadioStation, MergeKeepsVersion22DropsRepeatsAndOrdersByTag)
{
    Manager manager(nullptr, nullptr, nullptr);
    const std::vector<ReplayListEntry> first = {
        stationEntry(u"ANN", 1, 0),
        stationEntry(u"BOB", 2, 3),
        stationEntry(u"OLD", 3, 1, 0, 21),  // another version
        stationEntry(u"CAT", 4, 12),        // tag past 11: not kept
    };
    const std::vector<ReplayListEntry> second = {
        stationEntry(u"ANN", 1, 5),  // same poster and id as a taken one
        stationEntry(u"ANN", 5, 0, 2),
        stationEntry(u"DAN", 6, 11, 1),
    };
    const std::vector<ReplayListEntry> third = {stationEntry(u"EVE", 7, 0)};
    manager.setStationList(0, first.data(), first.size());
    manager.setStationList(1, second.data(), second.size());
    manager.setStationList(2, third.data(), third.size());
    manager.mergeStationLists();
    EXPECT_EQ(ids(manager.mergedList()), (std::vector<uint64_t>{6, 5, 2, 1, 7}));
    EXPECT_EQ(manager.getResult(), 1);
    EXPECT_NE(manager.doneFlags() & Manager::kStationMerged, 0u);
    for (const ReplayListEntry& e : manager.mergedList())
        EXPECT_EQ(e.header.protection & 3u, e.replayId == 7 ? 3u : 1u) << e.replayId;
    EXPECT_FALSE(manager.requestStationLists()) << "merged lists are not asked for again";
    EXPECT_EQ(manager.getResult(), 1);

    // With an own entry, a later entry of the first entry's poster is dropped too.
    manager.ownEntryIndex = 1;
    manager.mergeStationLists();
    EXPECT_EQ(ids(manager.mergedList()), (std::vector<uint64_t>{6, 2, 1, 7}));

    uint8_t destination[16];
    EXPECT_FALSE(manager.requestReplay(destination, 4, 4)) << "past the list";
    ASSERT_TRUE(manager.requestReplay(destination, 0, 4));
    manager.update();
    EXPECT_FALSE(manager.isBusy());
    EXPECT_EQ(manager.getResult(), 0) << "no replay store to fetch from";
}

// -- The local replay store ------------------------------------------------------------------

class NetworkRadioLocalTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        utility = ExtSaveDataUtility::create();
        ASSERT_NE(utility, nullptr);
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        const char16_t name[] = u"POSTER";
        std::memcpy(playerTable.entries[0].secondName, name, sizeof name);
        playerTable.entries[0].net.rankingCaches[0].ownValue = 0x11223344;
        playerTable.entries[0].net.rankingCaches[1].ownValue = 0x55667788;
        playerTable.entries[0].net.hometownRegion = 120;
    }
    void TearDown() override
    {
        manager.reset();
        ExtSaveDataUtility::destroy();
        playerTableClear();
        VynFolderFixture::TearDown();
    }

    // Store a replay in a slot of the library, in the game's order as the match saves it.
    void storeReplay(int slot, uint8_t seed, uint8_t hidden = 0)
    {
        std::vector<uint8_t> r = heldReplay(2, seed);
        r[ReplayListBytes::kHiddenByte] = hidden;
        stored.push_back(r);
        ASSERT_TRUE(utility->queueRequest(ExtSaveDataUtility::kWriteSlot, stored.back().data(), slot, false));
        run();
    }

    // Frames until both the manager and the utility rest. A step on the conversion worker
    // waits for that thread, which a loaded machine may not run for a while: after the first
    // frames each frame gives it a millisecond, for up to ten seconds in all.
    void run()
    {
        constexpr int kQuickFrames = 500;
        constexpr int kSlowFrames = 10000;
        for (int frames = 0; (utility->busy() || (manager && manager->isBusy())) && frames < kQuickFrames + kSlowFrames; ++frames) {
            if (manager) manager->update();
            utility->update();
            if (frames >= kQuickFrames) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void loadHeaders()
    {
        ASSERT_TRUE(manager->requestLocalHeaders());
        run();
        ASSERT_EQ(manager->getResult(), 1);
    }

    ExtSaveDataUtility* utility = nullptr;
    std::unique_ptr<Manager> manager;
    std::vector<std::vector<uint8_t>> stored;
};

TEST_F(NetworkRadioLocalTest, HeadersAreListedOnceAndAgainAfterADelete)
{
    storeReplay(3, 10);
    storeReplay(7, 20, 1);  // hidden unless everything is shown
    storeReplay(9, 30);
    manager = std::make_unique<Manager>(nullptr, nullptr, nullptr);
    EXPECT_EQ(manager->getReplay(0), nullptr) << "nothing before the headers are read";
    loadHeaders();
    EXPECT_EQ(manager->localHeaderCount(), 2);
    EXPECT_EQ(manager->findLocalHeaderIndex(0), 3);
    EXPECT_EQ(manager->findLocalHeaderIndex(1), 9);
    EXPECT_EQ(manager->findLocalHeaderIndex(2), -1);
    manager->showAll = true;
    EXPECT_EQ(manager->findLocalHeaderIndex(1), 7);
    manager->showAll = false;

    EXPECT_FALSE(manager->requestLocalHeaders()) << "already read";
    EXPECT_EQ(manager->getResult(), 1);
    EXPECT_FALSE(manager->isBusy());

    ASSERT_TRUE(manager->requestDeleteLocalReplay(0));
    run();
    EXPECT_EQ(manager->getResult(), 1);
    EXPECT_EQ(manager->doneFlags() & Manager::kLocalHeadersLoaded, 0u);
    loadHeaders();
    EXPECT_EQ(manager->localHeaderCount(), 1);
    EXPECT_EQ(manager->findLocalHeaderIndex(0), 9);
    EXPECT_FALSE(manager->requestDeleteLocalReplay(5)) << "no such header";
}

TEST_F(NetworkRadioLocalTest, AChangedHeaderIsSavedAndALoadFillsTheUtilitysBuffer)
{
    storeReplay(4, 40);
    manager = std::make_unique<Manager>(nullptr, nullptr, nullptr);
    loadHeaders();
    uint8_t* header = manager->getReplay(0);
    ASSERT_NE(header, nullptr);
    header[ReplayListBytes::kStateWord] |= 1;  // seen
    ASSERT_TRUE(manager->requestSaveLocalHeader(0));
    run();
    EXPECT_EQ(manager->getResult(), 1);
    EXPECT_EQ(utility->image[ExtSaveDataUtility::kIndexOffset + 4 * 368 + ReplayListBytes::kStateWord],
              header[ReplayListBytes::kStateWord]);

    ASSERT_TRUE(manager->requestLoadLocalReplay(0));
    run();
    EXPECT_EQ(manager->getResult(), 1);
    ASSERT_NE(utility->replayBuffer, nullptr);
    EXPECT_EQ(std::memcmp(utility->replayBuffer + 368, stored[0].data() + 368, Manager::kReplayBytes - 368), 0);
}

TEST_F(NetworkRadioLocalTest, APostIsTheLoadedReplayInTheGamesOrderWithThePostersFields)
{
    for (bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "on the conversion worker" : "in place");
        stored.clear();
        storeReplay(2, 50);
        DataStore_Win store;
        manager = std::make_unique<Manager>(nullptr, &store, nullptr);
        if (worker) DataConvert::create();
        loadHeaders();
        ASSERT_TRUE(manager->requestPostReplay(0));
        run();
        EXPECT_EQ(manager->getResult(), 1);
        const uint8_t* r = manager->heldReplay();
        EXPECT_EQ(r[Manager::kReplayBytes], Manager::kOrderLittle);
        EXPECT_EQ(readU16(r + 0x16), 0x1234) << "the duration reads in the game's order";
        EXPECT_EQ(r[0x11], 1) << "posted";
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r + 316)), u"POSTER");
        uint32_t v1 = 0, v2 = 0;
        std::memcpy(&v1, r + 308, 4);
        std::memcpy(&v2, r + 312, 4);
        EXPECT_EQ(v1, 0x11223344u);
        EXPECT_EQ(v2, 0x55667788u);
        EXPECT_EQ(r[358], 0);
        EXPECT_EQ(r[359], 120);
        EXPECT_NE(r[354], 0) << "dated by the local clock: a day is never 0";
        EXPECT_EQ(std::memcmp(manager->postHeader(), r, 368), 0);
        EXPECT_EQ(utility->replayBuffer, nullptr) << "the utility's copy is given back";
        EXPECT_EQ(manager->doneFlags() & Manager::kLocalReplayLoaded, 0u);
        manager.reset();
        DataConvert::destroy();
    }
    // Without a data store nothing is posted.
    manager = std::make_unique<Manager>(nullptr, nullptr, nullptr);
    loadHeaders();
    ASSERT_TRUE(manager->requestPostReplay(0));
    run();
    EXPECT_EQ(manager->getResult(), 0);
}

} // namespace
} // namespace network_radio_manager_test
