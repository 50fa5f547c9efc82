// The replay-list manager: the local replay store through the save-data utility, the
// station request on a platform without a ranking service, the merged station list, and the
// byte-order conversion of a held replay.

#include "support/ScriptedDataStore.h"
#include "support/VynFolderFixture.h"

#include "formats/ReplayWriter.h"

#include "online/AuthenticationInet_Win.h"
#include "online/DataStore_Win.h"
#include "online/NetworkRadioManager.h"
#include "online/Ranking_Win.h"
#include "platform/SysTime.h"
#include "runtime/DataConvert.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace network_radio_manager_test {
namespace {

using Manager = NetworkRadioManager;
namespace R = Nubi::Replay;

// A replay in the game's own order (little-endian) with `games` game entries, recognisable
// words in the header, the slot blocks and the game table, and its byte-order byte.
std::vector<uint8_t> heldReplay(uint16_t games, uint8_t seed = 1)
{
    // The buffer runs past the replay block itself: index kReplayBytes, the first byte after the
    // block, holds the byte order the replay is in.
    std::vector<uint8_t> r(Manager::kHeldReplayBytes, 0);
    // 13 is odd, so within any 256 neighbouring bytes no value repeats, and a swapped word can't
    // look like an unswapped one. With seed 1 the bytes begin 1, 14, 27, 40, and different seeds
    // give replays that can be told apart.
    for (size_t i = 0; i < Manager::kReplayBytes; ++i) r[i] = static_cast<uint8_t>(seed + i * 13);
    R::ReplayHeader h;
    // The header is copied out, changed and copied back, so the fields not set below keep the byte
    // pattern and still show whether they were converted. The game count must be set, because the
    // conversion reads it to know how far to go.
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

// Reads the low byte first whatever machine runs the test, so bytes 34 12 give 0x1234 and a
// big-endian word shows up with its halves exchanged.
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TEST(NetworkRadioByteOrder, ARoundTripRestoresTheReplayAndTheSameOrderChangesNothing)
{
    const std::vector<uint8_t> original = heldReplay(3);
    std::vector<uint8_t> r = original;
    // The second argument is the order wanted. The order the replay is in now comes from its order
    // byte, which the call then updates.
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderBig));
    EXPECT_EQ(r[Manager::kReplayBytes], Manager::kOrderBig);
    // The stored form is big-endian: the duration word reads the other way round.
    EXPECT_EQ(r[0x16], 0x12);
    // The duration 0x1234 lies as 34 12 in the game's order and as 12 34 once stored. Both bytes
    // are checked, so a word left as it was fails here.
    EXPECT_EQ(r[0x17], 0x34);
    // Three games are 03 00 before the conversion and 00 03 after it; readU16 takes the low byte
    // first and so sees 0x0300.
    EXPECT_EQ(readU16(r.data() + 0x14), 0x0300) << "the game count in stored order";
    // A game entry inside the count is converted, one past it is not.
    const size_t entry2 = R::kGameAreaOffset + 2 * R::kGameEntryBytes;
    // With a count of 3 the live entries are 0 to 2, so entry 3 is the first that must keep its
    // bytes.
    const size_t entry3 = R::kGameAreaOffset + 3 * R::kGameEntryBytes;
    // An entry starts with a 32-bit word: reversing it brings its fourth byte to the front.
    EXPECT_EQ(r[entry2], original[entry2 + 3]);
    EXPECT_EQ(r[entry3], original[entry3]);
    const std::vector<uint8_t> stored = r;
    // Asking for the order the replay already has succeeds and changes nothing. A second swap here
    // would put the words back to little-endian under a big-endian order byte.
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderBig));
    EXPECT_EQ(r, stored) << "already in that order";
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderLittle));
    EXPECT_EQ(r, original);
}

TEST(NetworkRadioByteOrder, AGameCountPastTheGameAreaIsRefusedBeforeConversion)
{
    for (uint8_t order : {Manager::kOrderLittle, Manager::kOrderBig}) {
        std::vector<uint8_t> r = heldReplay(1440);
        // heldReplay is little-endian, so the round for that order converts nothing and the
        // big-endian round does a real conversion at the largest count allowed.
        ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), order));  // 1440 games fill the area
        r = heldReplay(1441);
        if (order == Manager::kOrderBig) {
            // The same count as a big-endian replay holds it.
            r[0x14] = 0x05;
            // 1441 is 0x05A1, so a big-endian replay holds 05 A1. The other words stay in the
            // little-endian pattern, which doesn't matter because the count has to be refused
            // before they are touched.
            r[0x15] = 0xA1;
            r[Manager::kReplayBytes] = Manager::kOrderBig;
        }
        const std::vector<uint8_t> before = r;
        // Flipping the lowest bit names the opposite order, so a real conversion is asked for in
        // both rounds. It relies on the two order constants differing in that bit alone.
        EXPECT_FALSE(Manager::setReplayByteOrder(r.data(), order ^ 1));
        // The whole buffer is compared, order byte included: a refusal must come before the first
        // swap, or the replay would be left half converted. The cast prints the order as a number
        // instead of a character.
        EXPECT_EQ(r, before) << "order " << int(order);
    }
    std::vector<uint8_t> r = heldReplay(1);
    r[Manager::kReplayBytes] = 7;  // neither order
    EXPECT_FALSE(Manager::setReplayByteOrder(r.data(), Manager::kOrderBig));
    // A null replay is refused with false, the same answer as for a bad order byte.
    EXPECT_FALSE(Manager::setReplayByteOrder(nullptr, Manager::kOrderBig));
}

TEST(NetworkRadioByteOrder, TheConversionWorkerRunsTheInstalledConversion)
{
    Manager manager(nullptr, nullptr, nullptr);  // installs the conversion
    DataConvert* worker = DataConvert::create();
    std::vector<uint8_t> r = heldReplay(2);
    const std::vector<uint8_t> original = r;
    // The job's fields are read by another thread, so they are filled in together under the
    // worker's lock.
    worker->lock->enter();
    worker->replay = r.data();
    worker->byteOrder = Manager::kOrderBig;
    worker->command = DataConvert::kCommandConvert;
    // The lock has to be given up before the kick, since the worker can't begin a conversion while
    // someone else holds it.
    worker->lock->leave();
    ASSERT_EQ(worker->thread->kick(), 0);
    // The worker writes straight into r, so the test may not look at the buffer until the thread
    // rests.
    worker->thread->waitIdle();
    EXPECT_EQ(r[Manager::kReplayBytes], Manager::kOrderBig);
    ASSERT_TRUE(Manager::setReplayByteOrder(r.data(), Manager::kOrderLittle));
    EXPECT_EQ(r, original);
    // The worker is shared by the whole program. Left in place, it would make managers in later
    // tests hand their conversions to it instead of converting in place.
    DataConvert::destroy();
}

ReplayListEntry stationEntry(const char16_t* poster, uint64_t id, uint8_t tagA, uint8_t tagB = 0, uint8_t version = 22)
{
    ReplayListEntry e;
    // The zero fill does two jobs: fields not set below have a known value, and the name copied in
    // next gets its terminator, because the copy leaves that out.
    std::memset(&e, 0, sizeof e);
    e.header.version = version;
    // Copies length times 2 bytes, as a char16_t unit has two bytes: "ANN" is 6 bytes. The poster
    // must leave room for at least one zero unit in ownerName.
    std::memcpy(e.header.ownerName, poster, std::char_traits<char16_t>::length(poster) * 2);
    e.header.tags[0] = tagA;
    e.header.tags[1] = tagB;
    e.replayId = id;
    return e;
}

std::vector<uint64_t> ids(const std::vector<ReplayListEntry>& list)
{
    // Reducing a list to its ids in order lets one comparison check which entries were kept and
    // how they were sorted.
    std::vector<uint64_t> out;
    for (const ReplayListEntry& e : list) out.push_back(e.replayId);
    return out;
}

TEST(NetworkRadioStation, OnThisPlatformARequestIsBusyTwoFramesAndEndsWithoutLists)
{
    for (bool withRanking : {false, true}) {
        // Having no ranking object and having this platform's own one must look the same to the
        // caller, so both rounds run the same checks.
        Ranking_Win ranking;
        Manager manager(withRanking ? &ranking : nullptr, nullptr, nullptr);
        ASSERT_TRUE(manager.requestStationLists());
        EXPECT_TRUE(manager.isBusy());
        // A refused second request must not disturb the one under way, which still ends on the
        // second update below.
        EXPECT_FALSE(manager.requestStationLists()) << "one request at a time";
        manager.update();
        EXPECT_TRUE(manager.isBusy());
        manager.update();
        EXPECT_FALSE(manager.isBusy());
        // Result 0 together with a missing kStationMerged flag is how a caller tells that the
        // request has ended without lists.
        EXPECT_EQ(manager.getResult(), 0);
        EXPECT_TRUE(manager.mergedList().empty());
        EXPECT_EQ(manager.doneFlags() & Manager::kStationMerged, 0u);
        // Sixteen bytes are enough here because the request is refused for want of an entry,
        // before a replay could be written.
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
    // The lists are put in directly, so the merge can be checked without a ranking or a replay
    // store.
    manager.setStationList(0, first.data(), first.size());
    manager.setStationList(1, second.data(), second.size());
    manager.setStationList(2, third.data(), third.size());
    manager.mergeStationLists();
    // The first list gives 1 and 2; 3 has the wrong version and 4 a tag of 12. The second adds 5
    // and 6, its copy of 1 being a repeat. The second list's entries then come first by falling
    // tag (6 with 11, 5 with 0), next the first list's (2 with 3, 1 with 0), and the third list's
    // entry ends the row.
    EXPECT_EQ(ids(manager.mergedList()), (std::vector<uint64_t>{6, 5, 2, 1, 7}));
    EXPECT_EQ(manager.getResult(), 1);
    EXPECT_NE(manager.doneFlags() & Manager::kStationMerged, 0u);
    // The merge marks where an entry came from in the low two bits of protection: 3 for the entry
    // of the third list, here id 7, and 1 for those of the first two.
    for (const ReplayListEntry& e : manager.mergedList())
        EXPECT_EQ(e.header.protection & 3u, e.replayId == 7 ? 3u : 1u) << e.replayId;
    // The call returns false, yet the result stays 1. A caller must therefore read false together
    // with getResult, as it can mean that the lists are already there.
    EXPECT_FALSE(manager.requestStationLists()) << "merged lists are not asked for again";
    EXPECT_EQ(manager.getResult(), 1);

    // With an own entry, a later entry of the first entry's poster is dropped too.
    manager.ownEntryIndex = 1;
    manager.mergeStationLists();
    // The first entry's poster is ANN, so ANN's later replay 5 goes while replay 1, the first
    // entry itself, stays.
    EXPECT_EQ(ids(manager.mergedList()), (std::vector<uint64_t>{6, 2, 1, 7}));

    uint8_t destination[16];
    // Four entries are left after the second merge, so index 4 is the first one past the end.
    EXPECT_FALSE(manager.requestReplay(destination, 4, 4)) << "past the list";
    ASSERT_TRUE(manager.requestReplay(destination, 0, 4));
    manager.update();
    EXPECT_FALSE(manager.isBusy());
    // The request is accepted because the entry exists. The missing store is noticed in the first
    // update, which ends it as failed instead of waiting.
    EXPECT_EQ(manager.getResult(), 0) << "no replay store to fetch from";
}

// -- The station against a ranking service and a replay store ------------------------------

// A ranking service as a script: a request keeps the object busy for one query, then holds
// the answer the test set for that ranking: the ranked players' ids (one entry each), or a
// failure.
class ScriptedRanking : public Ranking_Win {
public:
    struct Answer {
        bool ok = true;
        std::vector<uint32_t> ids;
    };

    void requestRanking(int32_t ranking, int32_t first, int32_t count) override
    {
        calls.push_back({ranking, first, count});
        // The arrays of the previous answer are let go first, because isBusy puts new ones in
        // their place without looking at the old pointers.
        releaseEntries();
        requestWord = 1;
        asked = ranking;
    }
    bool isBusy() override
    {
        // The first query after a request builds the answer and still says busy; the next one says
        // idle. The manager thus goes through at least one waiting step, as with a real service.
        if (requestWord == 0) return false;
        requestWord = 0;
        // A ranking the test has not set up gets a default Answer from the map: success with no
        // players.
        const Answer& a = answers[asked];
        result = a.ok ? 1 : 0;
        // A success without players leaves the arrays unallocated, so the manager meets result 1
        // with no entries to read.
        if (a.ok && !a.ids.empty()) {
            entryCount = static_cast<uint32_t>(a.ids.size());
            // The entries are zeroed because the script fills in the ids alone. playerIds runs
            // parallel to them, one id for each entry, and both arrays are allocated here for
            // releaseEntries to free.
            entries = new uint8_t[entryCount * kEntryBytes]();
            playerIds = new uint32_t[entryCount];
            std::copy(a.ids.begin(), a.ids.end(), playerIds);
            total = entryCount;
        }
        return true;
    }

    std::map<int32_t, Answer> answers;
    std::vector<std::array<int32_t, 3>> calls;
    int32_t asked = 0;
};

// A replay store as a script: the n-th list request is answered with lists[n] (or fails), a
// replay request with the held replay set for its id (or fails); each keeps the store busy
// for one query.
class ScriptedStore : public DataStore_Win {
public:
    void requestReplayList(const uint32_t* ids, int count) override
    {
        // The ids are copied because the caller's array may be gone when the test compares them. A
        // count of 0 is recorded as an empty list, which is how the third request shows up.
        askedIds.emplace_back(ids, ids + count);
        const size_t n = askedIds.size() - 1;
        // Requests are numbered from 0 in the order they arrive. One beyond the scripted lists
        // gets an empty list and, unless listOk says otherwise, succeeds.
        replayList = n < lists.size() ? lists[n] : std::vector<ReplayListEntry>{};
        succeeded = n < listOk.size() ? listOk[n] : true;
        busy = true;
    }
    void requestReplay(uint64_t id, uint8_t* held, size_t bytes) override
    {
        askedReplays.push_back(id);
        const auto found = replays.find(id);
        // The bytes are delivered at once and even when replayOk is false, so a test can have a
        // failed request with a replay in the buffer. An id without a replay leaves the buffer as
        // it was.
        if (found != replays.end()) std::memcpy(held, found->second.data(), std::min(bytes, found->second.size()));
        succeeded = replayOk;
        busy = true;
    }
    // Hands back the current value and clears it, so a request is busy for exactly one query.
    bool isBusy() override { return std::exchange(busy, false); }
    bool isSucceeded() override { return succeeded; }

    std::vector<std::vector<ReplayListEntry>> lists;
    // May stay empty or shorter than the number of requests: a request without an entry here
    // succeeds.
    std::vector<bool> listOk;
    std::map<uint64_t, std::vector<uint8_t>> replays;
    bool replayOk = true;
    std::vector<std::vector<uint32_t>> askedIds;
    std::vector<uint64_t> askedReplays;
    bool busy = false;
    bool succeeded = true;
};

// Frames until the manager rests (a bounded number: a request that never ends fails).
void runStation(Manager& manager)
{
    for (int frames = 0; manager.isBusy() && frames < 200; ++frames) manager.update();
    // ASSERT leaves this helper but not the test that called it, so the caller goes on to its own
    // checks after a failure here.
    ASSERT_FALSE(manager.isBusy()) << "state " << manager.requestState();
}

// Tests declare the script before the manager, so the manager, which holds pointers to these three
// objects, is destroyed first.
struct StationScript {
    ScriptedRanking ranking;
    ScriptedStore store;
    AuthenticationInet_Win authentication;

    StationScript()
    {
        ranking.answers[0].ids = {11, 12};
        ranking.answers[Manager::kSecondRanking].ids = {21};
        // The lists stand in the order they are asked for: players of the first ranking, players
        // of the second, then the one asked for without ids. ANN's replay 1 is in the first two on
        // purpose, to give the merge a repeat.
        store.lists = {
            {stationEntry(u"ANN", 1, 2), stationEntry(u"BOB", 2, 0)},
            {stationEntry(u"CAT", 3, 1), stationEntry(u"ANN", 1, 5)},
            {stationEntry(u"DAN", 4, 0)},
        };
    }
};

TEST(NetworkRadioStation, TheListsComeFromTheRankedPlayersAndAreMerged)
{
    StationScript script;
    Manager manager(&script.ranking, &script.store, &script.authentication);
    ASSERT_TRUE(manager.requestStationLists());
    runStation(manager);
    EXPECT_EQ(manager.getResult(), 1);
    EXPECT_NE(manager.doneFlags() & Manager::kStationMerged, 0u);
    // The first ranking page (no player data: page 0), then the top of ranking 183.
    const std::vector<std::array<int32_t, 3>> rankingCalls = {{0, 1, 50}, {Manager::kSecondRanking, 1, 50}};
    EXPECT_EQ(script.ranking.calls, rankingCalls);
    // The ids go to the store in ranked order. The third request names no players; its answer is
    // the station's pick.
    const std::vector<std::vector<uint32_t>> askedIds = {{11, 12}, {21}, {}};
    EXPECT_EQ(script.store.askedIds, askedIds);
    // The second list leads with CAT (3); its copy of ANN's replay 1 is dropped although its tag 5
    // is higher than the kept one's 2. The first list follows by falling tag, 1 before 2, and the
    // third list's entry 4 comes last.
    EXPECT_EQ(ids(manager.mergedList()), (std::vector<uint64_t>{3, 1, 2, 4}));
    EXPECT_EQ(manager.mergedList().back().header.protection & 3u, 3u) << "the station's pick";
    EXPECT_EQ(script.ranking.entries, nullptr) << "the ranking's answer is released";
    EXPECT_EQ(script.ranking.playerIds, nullptr);
}

// The ids of a refresh are kept in the player's online data with its stamp: a manager made
// later within the hour asks the store for the same players, whatever the ranking now says;
// a refresh that failed before its ids were kept leaves the stamp, so the next request
// refreshes again.
TEST(NetworkRadioStation, TheRankedPlayersOfARefreshAreKeptInThePlayersData)
{
    // The player table is global, so the test clears it before and after to keep kept ids from
    // passing between tests.
    playerTableClear();
    playerTableAdd(1, u"LOCAL");
    ASSERT_NE(localPlayerEntry(), nullptr);
    // A reference into the table, not a copy: what the managers below store in the player's data
    // can be read through it after they are gone.
    PlayerSaveNet& net = localPlayerEntry()->net;
    // No refresh kept from an earlier play.
    net.radioStamp = 0;
    std::memset(net.radioListIdCounts, 0, sizeof net.radioListIdCounts);
    std::memset(net.radioRecentPages, 0, sizeof net.radioRecentPages);
    // 10:20 on 2026-03-14, local time; the stamp packs minute, hour, day, month, year.
    sysTimeTestSetWallClock(1773483600, 0);
    // Minute in bits 0 to 5, hour from bit 6, day from 11, month from 16, and the year counted
    // from 2000 from bit 20. For 10:20 on 14 March 2026 that is 20 + 640 + 28672 + 196608 +
    // 27262976 = 27488916.
    const uint32_t stamp = 20u | 10u << 6 | 14u << 11 | 3u << 16 | 26u << 20;

    {
        StationScript script;
        // The first ranking is the first step of a refresh, so this failure comes before there are
        // ids to keep.
        script.ranking.answers[0].ok = false;
        Manager manager(&script.ranking, &script.store, &script.authentication);
        ASSERT_TRUE(manager.requestStationLists());
        runStation(manager);
        EXPECT_EQ(manager.getResult(), 0);
        EXPECT_EQ(net.radioStamp, 0u) << "no ids kept, no stamp";
    }
    {
        StationScript script;
        Manager manager(&script.ranking, &script.store, &script.authentication);
        ASSERT_TRUE(manager.requestStationLists());
        runStation(manager);
        ASSERT_EQ(manager.getResult(), 1);
        EXPECT_EQ(script.store.askedIds[0], (std::vector<uint32_t>{11, 12}));
        EXPECT_EQ(net.radioStamp, stamp);
        // Counts and ids are kept separately for each ranking: two players from the first and one
        // from ranking 183. The counts say how much of each id row is valid.
        EXPECT_EQ(net.radioListIdCounts[0], 2);
        EXPECT_EQ(net.radioListIdCounts[1], 1);
        EXPECT_EQ(net.radioListIds[0][1], 12u);
        EXPECT_EQ(net.radioListIds[1][0], 21u);
    }
    // Half an hour later, a new manager: the ranking has other players, the store is asked
    // for the kept ones.
    sysTimeTestSetWallClock(1773483600 + 30 * 60, 0);
    {
        StationScript script;
        // None of these ids are among the kept ones, so the store's record shows which source the
        // manager used.
        script.ranking.answers[0].ids = {77, 78, 79};
        script.ranking.answers[Manager::kSecondRanking].ids = {88};
        Manager manager(&script.ranking, &script.store, &script.authentication);
        ASSERT_TRUE(manager.requestStationLists());
        runStation(manager);
        ASSERT_EQ(manager.getResult(), 1);
        const std::vector<std::vector<uint32_t>> askedIds = {{11, 12}, {21}, {}};
        EXPECT_EQ(script.store.askedIds, askedIds);
        // Using kept ids does not renew the stamp. The hour is counted from the refresh itself, so
        // repeated requests can't put off the next one.
        EXPECT_EQ(net.radioStamp, stamp);
    }
    // The test clock is global as well and would otherwise stay fixed for the tests that follow.
    sysTimeTestClearWallClock();
    playerTableClear();
}

TEST(NetworkRadioStation, AFailedStepEndsTheRequestWithoutLists)
{
    // The steps run as ranking 0, list 0, ranking 183, list 1, list 2. The two counts tell how far
    // a request got: if ranking 183 fails, both rankings but just the first list have been asked
    // for.
    const struct {
        const char* what;
        int32_t failingRanking;  // -1 none
        int failingList;         // -1 none
        size_t rankingCalls, listCalls;
    } cases[] = {
        {"the ranking page", 0, -1, 1, 0},
        {"the first list", -1, 0, 1, 1},
        {"ranking 183", Manager::kSecondRanking, -1, 2, 1},
        {"the second list", -1, 1, 2, 2},
        {"the third list", -1, 2, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StationScript script;
        if (c.failingRanking >= 0) script.ranking.answers[c.failingRanking].ok = false;
        if (c.failingList >= 0) {
            // An empty listOk means success throughout, so it has to be given its three entries
            // before one of them can be turned to failure.
            script.store.listOk.assign(3, true);
            script.store.listOk[size_t(c.failingList)] = false;
        }
        Manager manager(&script.ranking, &script.store, &script.authentication);
        ASSERT_TRUE(manager.requestStationLists());
        runStation(manager);
        EXPECT_EQ(manager.getResult(), 0);
        EXPECT_EQ(manager.doneFlags() & Manager::kStationMerged, 0u);
        // Lists that arrived before the failing step must not show through: even when the third
        // list fails, with two already received, nothing is merged.
        EXPECT_TRUE(manager.mergedList().empty());
        EXPECT_EQ(script.ranking.calls.size(), c.rankingCalls);
        EXPECT_EQ(script.store.askedIds.size(), c.listCalls);
        // The request is accepted because kStationMerged is not set; with merged lists it would be
        // refused.
        EXPECT_TRUE(manager.requestStationLists()) << "a failed request may be asked again";
    }
}

// A step that waits on a network object ends the request as failed once it has waited more than
// kNetworkWaitFrames updates; an answer that comes before then is taken as usual.
TEST(NetworkRadioStation, AStepWithoutAnAnswerForTwoMinutesEndsTheRequest)
{
    const struct {
        const char* what;
        int busyFrames;  // updates the store stays busy after the fetch is asked
        // In time: one update asks, and the answer is seen one update after the busy count runs
        // out, so the count plus 1. Never: one update asks, kNetworkWaitFrames updates may wait,
        // and one more goes over the limit, so the limit plus 2.
        int endsAfter;   // updates until the manager is idle
    } cases[] = {
        {"the store answers in time", Manager::kNetworkWaitFrames - 10, Manager::kNetworkWaitFrames - 10 + 1},
        {"the store never answers", support::ScriptedBusy::kForever, 1 + Manager::kNetworkWaitFrames + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::ScriptedDataStore store;
        store.script.frames = c.busyFrames;
        Manager manager(nullptr, &store, nullptr);
        ReplayListEntry entry{};
        entry.replayId = 5;
        // One entry put straight into the first list is enough to ask for a replay, so no ranking
        // or list request takes part in the count.
        manager.setStationList(0, &entry, 1);
        std::vector<uint8_t> held(Manager::kReplayBytes);
        ASSERT_TRUE(manager.requestReplay(held.data(), 0, 0));
        int updates = 0;
        // The bound lies well above both expected counts, so a wait that never ends shows as a
        // wrong number instead of a hanging test.
        while (manager.isBusy() && updates < 3 * Manager::kNetworkWaitFrames) {
            manager.update();
            store.update();
            ++updates;
        }
        // The first update asks the store; then each one waits for its answer.
        EXPECT_EQ(updates, c.endsAfter);
        // Waiting must not ask again: one request is recorded however long the store is busy.
        EXPECT_EQ(store.replayRequests, std::vector<uint64_t>{5});
        EXPECT_EQ(manager.getResult(), 0) << "no replay came either way";
    }
}

TEST(NetworkRadioStation, HostileAnswersAreCutAndTheirNamesCleaned)
{
    StationScript script;
    // Sixty ranked players, some without an id; eighty entries in the first list.
    std::vector<uint32_t>& ranked = script.ranking.answers[0].ids;
    ranked.clear();
    // Each seventh player has id 0. Of the sixty, the first fifty (0 to 49) contain eight of
    // those: 0, 7, 14, 21, 28, 35, 42 and 49.
    for (uint32_t i = 0; i < 60; ++i) ranked.push_back(i % 7 == 0 ? 0 : 100 + i);
    std::vector<ReplayListEntry> flood;
    for (uint64_t i = 0; i < 80; ++i) flood.push_back(stationEntry(u"FLOOD", 1000 + i, 1));
    ReplayListEntry& loud = flood[0];
    // Between the letters of EVE stand a private-use unit, two control characters and two
    // surrogates without a partner. The array ends with a zero, so the terminator is copied too.
    const char16_t hostile[] = {u'E', 0xF800, 0x0003, u'V', 0x1B, 0xD800, u'E', 0xDC00, 0};
    std::memcpy(loud.header.ownerName, hostile, sizeof hostile);
    ReplayListEntry& unterminated = flood[1];
    // Fills the name to its last unit, leaving no terminator for a reader to stop at.
    for (char16_t& unit : unterminated.header.ownerName) unit = u'W';
    // The script takes a copy, so the two altered entries must be finished before this assignment.
    script.store.lists[0] = flood;
    Manager manager(&script.ranking, &script.store, &script.authentication);
    ASSERT_TRUE(manager.requestStationLists());
    runStation(manager);
    ASSERT_EQ(manager.getResult(), 1);

    ASSERT_EQ(script.store.askedIds.size(), 3u);
    const std::vector<uint32_t>& asked = script.store.askedIds[0];
    // The cut to fifty comes first and the empty ids are dropped after it: 50 - 8 = 42. Dropping
    // them first would have let players beyond the fiftieth in.
    EXPECT_EQ(asked.size(), 42u) << "the first fifty ranked players, those without an id left out";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 0u), 0);
    EXPECT_EQ(manager.stationList(0).size(), size_t(Manager::kStationEntries));
    const char16_t* name = manager.stationList(0)[0].header.ownerName;
    EXPECT_EQ(std::u16string(name), u"EVE");
    // The last unit is forced to zero, so the name can be read as a terminated string. The name
    // made of W alone loses its last unit to that and keeps 17.
    EXPECT_EQ(name[Nubi::Replay::kNameUnits - 1], 0);
    EXPECT_EQ(std::u16string(manager.stationList(0)[1].header.ownerName), std::u16string(17, u'W'));
}

// A replay in the stored (big-endian) form, as a replay store keeps it.
// A whole, sound replay of two players as the store sends it (the stored order, its order
// byte after the block); the seed tells replays apart.
std::vector<uint8_t> storedReplay(uint8_t seed)
{
    Formats::ReplaySpec spec;
    spec.header.playerCount = 2;
    spec.header.gamesPerSet = 1;
    // The seed goes into the duration, the character and the game, so a mixed-up replay shows in a
    // comparison; seed 5 gives a duration of 0x105.
    spec.header.duration = static_cast<uint16_t>(0x100 + seed);
    spec.header.year = 26;
    Formats::ReplayGameSpec game;
    game.seed = seed;
    for (int p = 0; p < 2; ++p) {
        // A player's slot number needs the valid flag beside it for the block to count as used.
        spec.header.players[p].rosterSlot = static_cast<uint8_t>(p | R::kRosterSlotValid);
        spec.header.players[p].character = static_cast<uint16_t>(seed % 24);
        game.frames[p] = std::vector<uint8_t>(8, static_cast<uint8_t>(p + 1));
    }
    spec.games.push_back(game);
    // The last argument asks for the stored, big-endian order and has to agree with the order byte
    // set below. If the two differed, the conversion would swap the wrong way.
    std::vector<uint8_t> r = Formats::buildReplay(spec, true);
    EXPECT_EQ(r.size(), size_t(Manager::kReplayBytes));
    // The builder returns the replay block alone; the added room is for the order byte behind it.
    r.resize(Manager::kHeldReplayBytes, 0);
    r[Manager::kReplayBytes] = Manager::kOrderBig;
    return r;
}

TEST(NetworkRadioStation, AFetchedReplayIsHandedOnInTheGamesOrderOnlyWhenItIsOne)
{
    std::vector<uint8_t> noMagic = storedReplay(3);
    noMagic[0] ^= 0xFF;
    std::vector<uint8_t> badOrder = storedReplay(3);
    badOrder[Manager::kReplayBytes] = 7;
    std::vector<uint8_t> tooManyGames = storedReplay(3);
    // 2000 is 0x07D0, above the 1440 games that fit the game area.
    tooManyGames[0x14] = 0x07;  // 2000 games, big-endian
    tooManyGames[0x15] = 0xD0;
    // The rows for merged index 3 and for index 0 of the third list fetch the same entry. Through
    // the merged list byte 30 is set to 1, while through the third list it stays as sent. In the
    // own-entry rows a failing store is overlooked if a valid replay has arrived, but nothing
    // delivered is still a failure.
    const struct {
        const char* what;
        int index, kind;
        std::vector<uint8_t> sent;  // empty: nothing delivered
        bool storeOk;
        uint8_t ownEntry;
        int result;
        uint8_t pickByte;  // byte 30 of the handed replay
    } cases[] = {
        {"merged entry", 1, 4, storedReplay(5), true, 0, 1, 0},
        {"the station's pick", 3, 4, storedReplay(6), true, 0, 1, 1},
        {"from the third list, as the store sent it", 0, 3, storedReplay(7), true, 0, 1, 0},
        {"the store fails", 1, 4, storedReplay(5), false, 0, 0, 0},
        {"own entry the store does not hand back", 0, 4, storedReplay(8), false, 1, 1, 0},
        {"own entry and nothing delivered", 0, 4, {}, false, 1, 0, 0},
        {"no replay magic", 1, 4, noMagic, true, 0, 0, 0},
        {"an order byte that is neither", 1, 4, badOrder, true, 0, 0, 0},
        {"a game count past the replay", 1, 4, tooManyGames, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StationScript script;
        Manager manager(&script.ranking, &script.store, &script.authentication);
        ASSERT_TRUE(manager.requestStationLists());
        runStation(manager);
        // Set after the merge, so it affects the fetch alone. Set earlier, it could also have
        // dropped entries from the merged list and moved the indices in the table.
        manager.ownEntryIndex = c.ownEntry;
        const std::vector<ReplayListEntry>& list = c.kind == 3 ? manager.stationList(2) : manager.mergedList();
        const uint64_t id = list[size_t(c.index)].replayId;
        if (!c.sent.empty()) script.store.replays[id] = c.sent;
        script.store.replayOk = c.storeOk;
        // Filled with a byte that stands for untouched: on a failed fetch the whole destination
        // must still hold it, so a partly written replay is noticed as well.
        std::vector<uint8_t> destination(Manager::kReplayBytes, 0xAB);
        ASSERT_TRUE(manager.requestReplay(destination.data(), c.index, c.kind));
        runStation(manager);
        EXPECT_EQ(script.store.askedReplays, std::vector<uint64_t>{id});
        EXPECT_EQ(manager.getResult(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(destination, std::vector<uint8_t>(Manager::kReplayBytes, 0xAB)) << "nothing handed on";
            continue;
        }
        std::vector<uint8_t> expected = c.sent;
        // The expected replay is what was sent, put through the same conversion, with just the
        // bytes changed that the manager sets when it hands a replay on.
        ASSERT_TRUE(Manager::setReplayByteOrder(expected.data(), Manager::kOrderLittle));
        // A fetched replay is marked hidden, which keeps it out of the player's own list unless
        // everything is shown.
        expected[ReplayListBytes::kHiddenByte] = 1;
        expected[30] = c.pickByte ? 1 : expected[30];
        // Cuts off the order byte: the caller's destination has room for the replay block and
        // nothing behind it.
        expected.resize(Manager::kReplayBytes);
        EXPECT_EQ(destination, expected);
    }
}

TEST(NetworkRadioStation, DeletingTheManagerDuringAConversionLeavesTheWorkerNothingToWriteInto)
{
    Manager* manager = nullptr;
    // Because a worker exists, the manager passes the conversion to it instead of converting
    // within its own update. That opens the window this test is about.
    DataConvert* worker = DataConvert::create();
    StationScript script;
    manager = new Manager(&script.ranking, &script.store, &script.authentication);
    ASSERT_TRUE(manager->requestStationLists());
    runStation(*manager);
    script.store.replays[manager->mergedList()[0].replayId] = storedReplay(9);
    std::vector<uint8_t> destination(Manager::kReplayBytes, 0xAB);
    ASSERT_TRUE(manager->requestReplay(destination.data(), 0, 4));
    {
        // Holding the worker's lock keeps the conversion from beginning: the manager hands it
        // over and waits, and the online menus' reset deletes it meanwhile.
        CriticalSection::CriticalSectionObj::ScopedLock hold(worker->lock);
        // The fetch takes several updates before the conversion is handed over, so the loop stops
        // when the command appears and gives up after ten.
        for (int frames = 0; frames < 10 && worker->command != DataConvert::kCommandConvert; ++frames) manager->update();
        ASSERT_EQ(worker->command, DataConvert::kCommandConvert);
        // State 21 is the step that waits for the worker.
        EXPECT_EQ(manager->requestState(), 21);
        // The worker's job points into memory the manager owns, so the destructor has to take the
        // replay back before that memory goes. The lock is still held, so the worker can't have
        // started.
        delete manager;
        EXPECT_EQ(worker->replay, nullptr) << "the deleted manager's replay is withdrawn";
    }
    // Comes after the block, because the worker can get on with its command once the lock is
    // released. It finds no replay and goes back to having no command.
    worker->thread->waitIdle();
    EXPECT_EQ(worker->command, DataConvert::kCommandNone);
    EXPECT_EQ(destination, std::vector<uint8_t>(Manager::kReplayBytes, 0xAB));
    DataConvert::destroy();
}

TEST(NetworkRadioStation, AnIndexPastTheChosenListIsRefused)
{
    StationScript script;
    Manager manager(&script.ranking, &script.store, &script.authentication);
    ASSERT_TRUE(manager.requestStationLists());
    runStation(manager);
    ASSERT_EQ(manager.mergedList().size(), 4u);
    uint8_t destination[16];
    // Index 1 would be valid in the merged list of four, so the refusal shows that the list named
    // by the last argument is the one that counts.
    EXPECT_FALSE(manager.requestReplay(destination, 1, 3)) << "the third list holds one";
    EXPECT_FALSE(manager.requestReplay(destination, 2, 0)) << "the first list holds two";
    EXPECT_FALSE(manager.isBusy());
    EXPECT_TRUE(script.store.askedReplays.empty());
}

TEST(NetworkRadioStation, AnIndexIsCheckedAgainstTheNamedListNotTheMergedOne)
{
    Manager manager(nullptr, nullptr, nullptr);
    // Entries of another version stay out of the merged list, which is shorter than the first.
    const std::vector<ReplayListEntry> first = {stationEntry(u"ANN", 1, 0, 0, 21), stationEntry(u"BOB", 2, 0, 0, 21),
                                                stationEntry(u"CAT", 3, 0)};
    manager.setStationList(0, first.data(), first.size());
    manager.mergeStationLists();
    // Two of the three entries are version 21, so one is left after the merge while the first list
    // keeps its three.
    ASSERT_EQ(manager.mergedList().size(), 1u);
    ASSERT_EQ(manager.sortList(0).size(), 3u);
    // Addresses are compared, to show that the very same list is returned. The numbering is not
    // that of stationList: 2 is the merged list and 3 is the third station list.
    EXPECT_EQ(&manager.sortList(2), &manager.mergedList());
    EXPECT_EQ(&manager.sortList(3), &manager.stationList(2));
    uint8_t destination[16];
    EXPECT_FALSE(manager.requestReplay(destination, 1, 2)) << "past the merged list";
    EXPECT_FALSE(manager.requestReplay(destination, 3, 0)) << "past the first list";
    // Index 2 lies past the merged list's single entry but inside the first list. A check against
    // the merged list would refuse it wrongly.
    EXPECT_TRUE(manager.requestReplay(destination, 2, 0)) << "the third entry of the first list";
}

// -- The local replay store ------------------------------------------------------------------

// A data store that keeps what is posted to it and answers as told.
class KeepingStore : public DataStore_Win {
public:
    bool isSucceeded() override { return succeeds; }
    // Returning true tells the manager that the store has taken the replay. The bytes are copied,
    // so they can still be compared after the manager has moved on.
    bool uploadReplay(const uint8_t* held, size_t bytes) override
    {
        kept.assign(held, held + bytes);
        return true;
    }
    bool succeeds = true;
    std::vector<uint8_t> kept;
};

class NetworkRadioLocalTest : public VynFolderFixture {
public:
    void SetUp() override
    {
        // The folder has to be there before the save-data utility is created, as the utility works
        // on files in it. TearDown goes the other way round.
        VynFolderFixture::SetUp();
        utility = ExtSaveDataUtility::create();
        ASSERT_NE(utility, nullptr);
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        const char16_t name[] = u"POSTER";
        // The size of the array includes the terminating zero, so the name ends properly in the
        // table.
        std::memcpy(playerTable.entries[0].secondName, name, sizeof name);
        // These three values have no meaning of their own; the post test looks for them at bytes
        // 308, 312 and 359 of the posted replay.
        playerTable.entries[0].net.rankingCaches[0].ownValue = 0x11223344;
        playerTable.entries[0].net.rankingCaches[1].ownValue = 0x55667788;
        playerTable.entries[0].net.hometownRegion = 120;
    }
    void TearDown() override
    {
        // The manager goes first, while the utility it works with still exists.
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
        // The request gets a pointer into this copy and is worked off over several frames, so the
        // bytes must outlive the call. They also serve later as the reference for what was saved.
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
        // The manager may not exist yet when replays are stored, hence the null check. If the
        // limit is reached the loop simply ends, and the caller's check of the result has to
        // notice it.
        for (int frames = 0; (utility->busy() || (manager && manager->isBusy())) && frames < kQuickFrames + kSlowFrames; ++frames) {
            // The manager goes before the utility, so a save-data request it queues can be started
            // in the same frame.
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

TEST_F(NetworkRadioLocalTest, ADownloadIsKeptInTheLibraryOnlyWhenItIsASoundReplay)
{
    std::vector<uint8_t> tooManyPlayers = storedReplay(5);
    tooManyPlayers[offsetof(R::ReplayHeader, playerCount)] = 9;
    std::vector<uint8_t> oldVersion = storedReplay(5);
    oldVersion[offsetof(R::ReplayHeader, version)] = 21;
    const struct {
        const char* what;
        std::vector<uint8_t> sent;
        int result;
        // The library is kept from row to row, so the refused downloads have to come before the
        // sound one: 0, 0, then 1.
        int kept;  // replays in the library afterwards, one library for the whole table
    } cases[] = {
        {"nine players", tooManyPlayers, 0, 0},
        {"another version", oldVersion, 0, 0},
        {"a sound replay", storedReplay(5), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StationScript script;
        manager = std::make_unique<Manager>(&script.ranking, &script.store, &script.authentication);
        ASSERT_TRUE(manager->requestStationLists());
        run();
        ASSERT_FALSE(manager->mergedList().empty());
        // Index 1 is the entry requested below. The store answers by id, so the replay has to be
        // filed under that entry's id.
        script.store.replays[manager->mergedList()[1].replayId] = c.sent;
        std::vector<uint8_t> destination(Manager::kReplayBytes, 0xAB);
        ASSERT_TRUE(manager->requestReplay(destination.data(), 1, 4));
        run();
        EXPECT_EQ(manager->getResult(), c.result);
        if (c.result == 0) { EXPECT_EQ(destination, std::vector<uint8_t>(Manager::kReplayBytes, 0xAB)) << "nothing handed on"; }

        // Reads the library back with a fresh manager that has not loaded its headers, so the
        // count comes from what was really saved.
        manager = std::make_unique<Manager>(nullptr, nullptr, nullptr);
        manager->showAll = true;  // a download is kept hidden from the own list
        loadHeaders();
        EXPECT_EQ(manager->localHeaderCount(), c.kept);
    }
}

TEST_F(NetworkRadioLocalTest, HeadersAreListedOnceAndAgainAfterADelete)
{
    storeReplay(3, 10);
    storeReplay(7, 20, 1);  // hidden unless everything is shown
    storeReplay(9, 30);
    manager = std::make_unique<Manager>(nullptr, nullptr, nullptr);
    EXPECT_EQ(manager->getReplay(0), nullptr) << "nothing before the headers are read";
    loadHeaders();
    EXPECT_EQ(manager->localHeaderCount(), 2);
    // Maps a position in the shown list to a slot of the library: positions 0 and 1 are slots 3
    // and 9, as the hidden slot 7 is skipped. A position past the list gives -1.
    EXPECT_EQ(manager->findLocalHeaderIndex(0), 3);
    EXPECT_EQ(manager->findLocalHeaderIndex(1), 9);
    EXPECT_EQ(manager->findLocalHeaderIndex(2), -1);
    manager->showAll = true;
    // The same position now means slot 7. Positions are valid just for the current showAll setting
    // and must not be kept across a change.
    EXPECT_EQ(manager->findLocalHeaderIndex(1), 7);
    manager->showAll = false;

    // False with result 1 means the headers are there already, as with the merged station lists;
    // no work is started.
    EXPECT_FALSE(manager->requestLocalHeaders()) << "already read";
    EXPECT_EQ(manager->getResult(), 1);
    EXPECT_FALSE(manager->isBusy());

    ASSERT_TRUE(manager->requestDeleteLocalReplay(0));
    run();
    EXPECT_EQ(manager->getResult(), 1);
    // A delete clears the loaded flag. Without that the next header request would be refused as
    // already read and the list would still show the deleted replay.
    EXPECT_EQ(manager->doneFlags() & Manager::kLocalHeadersLoaded, 0u);
    loadHeaders();
    // Slots 7 and 9 are left, and 7 is hidden, so one header is shown and position 0 has moved on
    // to slot 9.
    EXPECT_EQ(manager->localHeaderCount(), 1);
    EXPECT_EQ(manager->findLocalHeaderIndex(0), 9);
    EXPECT_FALSE(manager->requestDeleteLocalReplay(5)) << "no such header";
}

TEST_F(NetworkRadioLocalTest, AChangedHeaderIsSavedAndALoadFillsTheUtilitysBuffer)
{
    storeReplay(4, 40);
    manager = std::make_unique<Manager>(nullptr, nullptr, nullptr);
    loadHeaders();
    // Returns the manager's own header, not a copy, so a change made through the pointer is what
    // the save request writes.
    uint8_t* header = manager->getReplay(0);
    ASSERT_NE(header, nullptr);
    header[ReplayListBytes::kStateWord] |= 1;  // seen
    ASSERT_TRUE(manager->requestSaveLocalHeader(0));
    run();
    // Position 0 is slot 4, and a header takes 368 bytes, so its state word lies 4 * 368 bytes
    // into the index of the utility's image.
    EXPECT_EQ(manager->getResult(), 1);
    EXPECT_EQ(utility->image[ExtSaveDataUtility::kIndexOffset + 4 * 368 + ReplayListBytes::kStateWord],
              header[ReplayListBytes::kStateWord]);

    ASSERT_TRUE(manager->requestLoadLocalReplay(0));
    run();
    EXPECT_EQ(manager->getResult(), 1);
    ASSERT_NE(utility->replayBuffer, nullptr);
    // The comparison starts behind the 368 header bytes, because the state word was changed after
    // the replay was stored.
    EXPECT_EQ(std::memcmp(utility->replayBuffer + 368, stored[0].data() + 368, Manager::kReplayBytes - 368), 0);
}

TEST_F(NetworkRadioLocalTest, APostIsTheLoadedReplayInTheGamesOrderWithThePostersFields)
{
    // Both ways of converting, in place and on the worker, must lead to the same posted replay.
    for (bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "on the conversion worker" : "in place");
        stored.clear();
        storeReplay(2, 50);
        KeepingStore store;
        manager = std::make_unique<Manager>(nullptr, &store, nullptr);
        // Whether a worker exists decides which way the manager converts, so it is created before
        // the post is requested.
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
        // Copied out because the bytes come from a plain byte buffer, which should not be read
        // through an integer pointer.
        std::memcpy(&v1, r + 308, 4);
        std::memcpy(&v2, r + 312, 4);
        EXPECT_EQ(v1, 0x11223344u);
        EXPECT_EQ(v2, 0x55667788u);
        EXPECT_EQ(r[358], 0);
        EXPECT_EQ(r[359], 120);
        EXPECT_NE(r[354], 0) << "dated by the local clock: a day is never 0";
        // The manager keeps the posted header separately; it must be the finished one, with the
        // poster's fields already in it.
        EXPECT_EQ(std::memcmp(manager->postHeader(), r, 368), 0);
        ASSERT_EQ(store.kept.size(), Manager::kHeldReplayBytes) << "the store was handed the posted replay";
        EXPECT_EQ(std::memcmp(store.kept.data(), r, 368), 0);
        EXPECT_EQ(utility->replayBuffer, nullptr) << "the utility's copy is given back";
        // The buffer and the loaded flag go together: a flag left set would claim a replay in a
        // buffer that is gone.
        EXPECT_EQ(manager->doneFlags() & Manager::kLocalReplayLoaded, 0u);
        // The store is local to this round while the manager belongs to the fixture, so the
        // manager must go before its store pointer becomes stale, and before the worker is
        // destroyed.
        manager.reset();
        DataConvert::destroy();
    }
    // Without a data store nothing is posted.
    manager = std::make_unique<Manager>(nullptr, nullptr, nullptr);
    loadHeaders();
    // The request is accepted even without a store, because the replay exists; the failure shows
    // in the result once the steps have run.
    ASSERT_TRUE(manager->requestPostReplay(0));
    run();
    EXPECT_EQ(manager->getResult(), 0);
}

TEST_F(NetworkRadioLocalTest, APostIsDoneOnlyWhenTheStoreKeepsIt)
{
    storeReplay(2, 60);
    // Two separate answers decide a post: uploadReplay says whether the store took the replay, and
    // isSucceeded says how it ended. The first row shows that success alone is not enough, the
    // last that being taken is not enough either.
    struct Case {
        const char* what;
        bool keeps;
        bool succeeds;
        int32_t result;
    };
    // This platform's store (idle and "succeeded" at once) keeps nothing: no post.
    const Case cases[] = {{"this platform's store", false, true, 0},
                          {"a store that keeps it", true, true, 1},
                          {"a store that keeps it and then fails", true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeepingStore keeping;
        keeping.succeeds = c.succeeds;
        DataStore_Win platform;
        manager = std::make_unique<Manager>(nullptr, c.keeps ? static_cast<DataStore_Win*>(&keeping) : &platform, nullptr);
        loadHeaders();
        ASSERT_TRUE(manager->requestPostReplay(0));
        run();
        EXPECT_EQ(manager->getResult(), c.result);
        // Both stores end with this round, so the manager that points to one of them is destroyed
        // here.
        manager.reset();
    }
}

} // namespace
} // namespace network_radio_manager_test
