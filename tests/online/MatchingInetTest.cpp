// Internet matching over an in-process pair of links: message runs, profile receipt, the
// match request and its widening, the rated result, and two cabinets that link, exchange
// profiles, play in lock-step and leave.

#include "online/MatchingInet_Win.h"

#include "kesto/link/LinkConfig.h"
#include "lobby/InternetMatchingFace.h"
#include "online/ArcadePlayState.h"
#include "online/BackupRecords.h"
#include "online/KestoManager.h"
#include "online/MatchingLink.h"
#include "online/ReliableChannel.h"
#include "runtime/ByteStore.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "support/FakeMatchingLink.h"
#include "support/ScopedNetworkManager.h"
#include "support/VynFolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace matching_inet_test {
namespace {

using support::FakeLink;

// The process-wide records the matching object reads and writes, set to a fresh local player.
void resetPlayer(uint16_t rating = 2000)
{
    playerTableClear();
    playerTable.count = 1;
    PlayerTableEntry& e = playerTable.entries[0];
    std::memset(&e, 0, sizeof e);
    e.userId = 7;
    e.inUse = 1;
    playerSaveNetDefaults(&e.net);
    e.net.rating = rating;
    const char16_t name[] = u"LOCAL";
    std::memcpy(e.secondName, name, sizeof name);
    std::memcpy(e.firstName, name, sizeof name);
    arcadePlayState.reset();
    arcadePlayState.cardPlayer.playerId = 1234;
    matchSettings = MatchSettings{};
    matchSettings.rule = 1;
    matchSettings.playerCount = 2;
}

// A profile message {kind 7, 72} as a peer sends it, little-endian unless `order` says not.
std::vector<uint8_t> profileMessage(const MatchProfile& profile, int32_t id, uint8_t order = 1)
{
    std::vector<uint8_t> m(76, 0);
    storeU16Le(m.data(), 7);
    storeU16Le(m.data() + 2, 72);
    m[4] = order;
    std::memcpy(m.data() + 8, &profile, 36);
    std::memcpy(m.data() + 44, &id, 4);
    std::memcpy(m.data() + 48, reinterpret_cast<const uint8_t*>(&profile) + 36, 28);
    return m;
}

std::vector<uint8_t> message(uint16_t kind, std::vector<uint8_t> payload, int declaredLength = -1)
{
    std::vector<uint8_t> m(4);
    storeU16Le(m.data(), kind);
    storeU16Le(m.data() + 2, static_cast<uint16_t>(declaredLength < 0 ? payload.size() : size_t(declaredLength)));
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

std::vector<uint8_t> pause(uint32_t id, uint8_t on, uint8_t flag, uint8_t order)
{
    std::vector<uint8_t> p(8, 0);
    storeU32Le(p.data(), id);
    p[4] = on;
    p[5] = flag;
    p[6] = order;
    return message(5, p);
}

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Received {
    int calls = 0;
    int sender = -1;
    std::vector<uint8_t> bytes;
};

void onUserData(int sender, const uint8_t* data, size_t length, void* context)
{
    Received* r = static_cast<Received*>(context);
    ++r->calls;
    r->sender = sender;
    r->bytes.assign(data, data + length);
}

class MatchingInetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetPlayer();
        manager = std::make_unique<NetworkManager_Win>();
        scoped = std::make_unique<support::ScopedNetworkManager>(manager.get());
    }
    void TearDown() override
    {
        scoped.reset();
        arcadePlayState.reset();
        playerTableClear();
    }

    std::unique_ptr<NetworkManager_Win> manager;
    std::unique_ptr<support::ScopedNetworkManager> scoped;
};

// -- Message runs ------------------------------------------------------------------------

TEST_F(MatchingInetTest, APacketOfTwoMessagesReachesTheCallbackAndThePauseTable)
{
    MatchingInet_Win m(nullptr);
    Received got;
    m.setReceiveCallback(onUserData, &got);
    const auto packet = join(message(0, {1, 2, 3}), pause(9, 1, 1, 1));
    m.onReceivePacket(1, packet.data(), packet.size());
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.sender, 1);
    EXPECT_EQ(got.bytes, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(m.pauseRequestCount(), 1);
    EXPECT_EQ(m.pauseRequestId(0), 9u);
    EXPECT_EQ(m.pauseRequestFlag(0), 1);
}

TEST_F(MatchingInetTest, ALengthEndingOutsideThePacketStopsTheRun)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
        int callbacks;
    };
    const Case cases[] = {
        {"truncated second message", join(message(0, {1}), message(0, {1, 2, 3}, 10)), 1},
        {"overlong length", join(message(0, {1, 2}, 0xFFFF), message(0, {4})), 0},
        {"header cut short", join(message(0, {1}), std::vector<uint8_t>{0, 0, 5}), 1},
        {"empty message then data", join(message(0, {}), message(0, {7})), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchingInet_Win m(nullptr);
        Received got;
        m.setReceiveCallback(onUserData, &got);
        m.onReceivePacket(1, c.packet.data(), c.packet.size());
        EXPECT_EQ(got.calls, c.callbacks);
    }
}

TEST_F(MatchingInetTest, PauseIdsAreSwappedUnlessTheOrderByteIsOneOr255)
{
    const struct {
        uint8_t order;
        uint32_t expected;
    } cases[] = {{1, 0x01020304u}, {255, 0x01020304u}, {0, 0x04030201u}, {2, 0x04030201u}};
    for (const auto& c : cases) {
        MatchingInet_Win m(nullptr);
        const auto p = pause(0x01020304u, 1, 0, c.order);
        m.onReceivePacket(1, p.data(), p.size());
        ASSERT_EQ(m.pauseRequestCount(), 1);
        EXPECT_EQ(m.pauseRequestId(0), c.expected) << "order " << int(c.order);
    }
}

TEST_F(MatchingInetTest, ThePauseTableHoldsFourAndClosesGapsInOrder)
{
    MatchingInet_Win m(nullptr);
    for (uint32_t id = 1; id <= 5; ++id) {
        const auto p = pause(id, 1, id & 1, 1);
        m.onReceivePacket(1, p.data(), p.size());
    }
    ASSERT_EQ(m.pauseRequestCount(), 4) << "a fifth entry is refused";
    const auto again = pause(2, 1, 0, 1);
    m.onReceivePacket(1, again.data(), again.size());
    EXPECT_EQ(m.pauseRequestCount(), 4);
    const auto off = pause(2, 0, 0, 1);
    m.onReceivePacket(1, off.data(), off.size());
    ASSERT_EQ(m.pauseRequestCount(), 3);
    EXPECT_EQ(m.pauseRequestId(0), 1u);
    EXPECT_EQ(m.pauseRequestId(1), 3u);
    EXPECT_EQ(m.pauseRequestId(2), 4u);
    EXPECT_EQ(m.pauseRequestFlag(1), 1);
    // A pause message too short to hold its fields changes nothing.
    const auto shortPause = message(5, {9, 0, 0, 0});
    m.onReceivePacket(1, shortPause.data(), shortPause.size());
    EXPECT_EQ(m.pauseRequestCount(), 3);
}

// -- Profile receipt ---------------------------------------------------------------------

TEST_F(MatchingInetTest, AHostileProfileIsClampedAndASecondOneIgnored)
{
    MatchingInet_Win m(nullptr);
    MatchProfile hostile;
    std::memset(&hostile, 0xFF, sizeof hostile);
    const char16_t name[] = u"AB\nCD\u0007EFGHIJKLMNOPQRSTUVWXYZ";  // control units and too long
    std::memcpy(hostile.name, name, sizeof hostile.name);
    hostile.rating = 60000;
    auto bytes = profileMessage(hostile, 55);
    m.onReceivePacket(1, bytes.data(), bytes.size());
    // The slot count is set when a peer links; read the slot directly.
    {
        const MatchingInet_Win::ProfileSlot& slot = m.profileSlot(1);
        ASSERT_EQ(slot.present, 1);
        const MatchProfile& p = slot.profile;
        EXPECT_EQ(p.rank, 59);
        EXPECT_EQ(p.league, 15);
        EXPECT_EQ(p.prefecture, 0);
        EXPECT_EQ(p.region, 0);
        EXPECT_EQ(p.bestTier, 5);
        EXPECT_EQ(p.iconChara, 0);
        EXPECT_EQ(p.iconFrame, 0);
        EXPECT_EQ(p.iconBg, 0);
        EXPECT_EQ(p.character, 0);
        EXPECT_EQ(p.topBit, 1);
        EXPECT_EQ(p.rating, 50000);
        EXPECT_EQ(std::u16string(p.name), u"ABCDEFGHIJKLMNOP") << "the printable units of the 18 that came";
        EXPECT_EQ(p.name[17], 0);
        EXPECT_EQ(slot.playerId, 55);
    }
    EXPECT_EQ(arcadePlayState.opponentRating, 50000);

    MatchProfile second{};
    second.rating = 1000;
    bytes = profileMessage(second, 56);
    m.onReceivePacket(1, bytes.data(), bytes.size());
    EXPECT_EQ(m.profileSlot(1).playerId, 55) << "the first profile stays";
    EXPECT_EQ(arcadePlayState.opponentRating, 50000);
    EXPECT_EQ(arcadePlayState.recentOpponents[0], 55);
    EXPECT_EQ(arcadePlayState.recentOpponentCount, 1);
}

TEST_F(MatchingInetTest, AnUnterminatedNameKeepsSeventeenUnits)
{
    MatchingInet_Win m(nullptr);
    MatchProfile p{};
    const char16_t name[] = u"ABCDEFGHIJKLMNOPQR";  // 18 units, no terminator in the field
    std::memcpy(p.name, name, sizeof p.name);
    auto bytes = profileMessage(p, 9);
    m.onReceivePacket(1, bytes.data(), bytes.size());
    EXPECT_EQ(std::u16string(m.profileSlot(1).profile.name), u"ABCDEFGHIJKLMNOPQ");
}

TEST_F(MatchingInetTest, InRangeProfileValuesAreKeptAndABigEndianSenderHasThreeFieldsSwapped)
{
    MatchingInet_Win m(nullptr);
    MatchProfile p{};
    p.rank = 12;
    p.league = 3;
    p.prefecture = 47;
    p.region = 0;
    p.bestTier = 2;
    p.iconChara = 155;
    p.iconFrame = 29;
    p.iconBg = 29;
    p.character = 23;
    // As a big-endian sender stores them.
    p.rating = 0xD007;  // 2000
    p.rankingValue1 = 0x01000000;  // 1
    p.rankingValue2 = 0x02000000;  // 2
    p.ratedWins = 0x0500;           // taken as it comes
    auto bytes = profileMessage(p, 9, 0);
    m.onReceivePacket(0, bytes.data(), bytes.size());
    const MatchProfile& got = m.profileSlot(0).profile;
    EXPECT_EQ(got.rating, 2000);
    EXPECT_EQ(got.rankingValue1, 1u);
    EXPECT_EQ(got.rankingValue2, 2u);
    EXPECT_EQ(got.ratedWins, 0x0500);
    EXPECT_EQ(got.rank, 12);
    EXPECT_EQ(got.league, 3);
    EXPECT_EQ(got.prefecture, 47);
    EXPECT_EQ(got.bestTier, 2);
    EXPECT_EQ(got.iconChara, 155);
    EXPECT_EQ(got.iconFrame, 29);
    EXPECT_EQ(got.iconBg, 29);
    EXPECT_EQ(got.character, 23);

    // A region byte of 48 stands; 183 is no region.
    for (const auto& [region, kept] : {std::pair<uint8_t, uint8_t>{48, 48}, {182, 182}, {183, 0}, {30, 0}}) {
        MatchingInet_Win r(nullptr);
        MatchProfile q{};
        q.region = region;
        auto b = profileMessage(q, 9);
        r.onReceivePacket(1, b.data(), b.size());
        EXPECT_EQ(r.profileSlot(1).profile.region, kept) << int(region);
    }
}

TEST_F(MatchingInetTest, AProfileOfAnotherLengthIsRefused)
{
    MatchingInet_Win m(nullptr);
    auto bytes = profileMessage(MatchProfile{}, 9);
    bytes.resize(60);
    storeU16Le(bytes.data() + 2, 56);
    m.onReceivePacket(1, bytes.data(), bytes.size());
    EXPECT_EQ(m.profileSlot(1).present, 0);
}

TEST_F(MatchingInetTest, RecentOpponentsMoveToTheFrontAndAnEleventhDropsTheOldest)
{
    for (int32_t id = 1; id <= 10; ++id) {
        MatchingInet_Win m(nullptr);
        auto b = profileMessage(MatchProfile{}, id);
        m.onReceivePacket(1, b.data(), b.size());
    }
    ASSERT_EQ(arcadePlayState.recentOpponentCount, 10);
    EXPECT_EQ(arcadePlayState.recentOpponents[0], 10);
    EXPECT_EQ(arcadePlayState.recentOpponents[9], 1);
    {
        MatchingInet_Win m(nullptr);
        auto b = profileMessage(MatchProfile{}, 4);
        m.onReceivePacket(1, b.data(), b.size());
    }
    EXPECT_EQ(arcadePlayState.recentOpponentCount, 10) << "a known id does not grow the list";
    EXPECT_EQ(arcadePlayState.recentOpponents[0], 4);
    EXPECT_EQ(arcadePlayState.recentOpponents[1], 10);
    {
        MatchingInet_Win m(nullptr);
        auto b = profileMessage(MatchProfile{}, 11);
        m.onReceivePacket(1, b.data(), b.size());
    }
    EXPECT_EQ(arcadePlayState.recentOpponentCount, 10);
    EXPECT_EQ(arcadePlayState.recentOpponents[0], 11);
    EXPECT_EQ(arcadePlayState.recentOpponents[9], 2) << "the oldest (1) is gone";
    {
        MatchingInet_Win m(nullptr);
        auto b = profileMessage(MatchProfile{}, -1);
        m.onReceivePacket(1, b.data(), b.size());
    }
    EXPECT_EQ(arcadePlayState.recentOpponents[0], 11) << "a guest is not remembered";
}

uint64_t g_clockMs = 0;
uint64_t testClock() { return g_clockMs; }

// Start a search on a link that has ended: the request goes out on the next update.
void startSearch(MatchingInet_Win& m, FakeLink& link, int choice)
{
    const size_t before = link.starts.size();
    m.setRuleChoice(choice);
    m.update();  // search ended and the link ended: the request goes out
    ASSERT_EQ(link.starts.size(), before + 1);
}

TEST_F(MatchingInetTest, HistogramsCountWaitAndRatingGapAtTheirBucketEdges)
{
    const struct {
        uint64_t waitedMs;
        uint16_t opponent;
        int waitBin;
        int gapBin;
    } cases[] = {
        {29999, 2034, 0, 0}, {30000, 2035, 1, 1}, {59999, 1931, 1, 1}, {60000, 1930, 2, 2},
        {179999, 2199, 5, 3}, {180000, 2200, 6, 4}, {359999, 2999, 6, 5}, {360000, 4000, 7, 7},
    };
    for (const auto& c : cases) {
        resetPlayer(2000);
        FakeLink link;
        MatchingInet_Win m(nullptr, &link);
        m.clock = testClock;
        g_clockMs = 1000000;
        startSearch(m, link, 1);
        g_clockMs += c.waitedMs;
        MatchProfile p{};
        p.rating = c.opponent;
        auto b = profileMessage(p, 3);
        m.onReceivePacket(1, b.data(), b.size());
        for (int bin = 0; bin < 8; ++bin) {
            EXPECT_EQ(arcadePlayState.stats.waitHistogram[bin], bin == c.waitBin ? 1u : 0u) << c.waitedMs << " bin " << bin;
            EXPECT_EQ(arcadePlayState.stats.ratingGapHistogram[bin], bin == c.gapBin ? 1u : 0u) << c.opponent << " bin " << bin;
        }
    }
}

// -- The match request -------------------------------------------------------------------

TEST_F(MatchingInetTest, TheRuleChoiceNamesTheRuleWordAndTheConditionKey)
{
    const struct {
        int choice;
        const char* ruleWord;
        const char* key;  // the default rules of the built-in settings, no store bit
    } cases[] = {
        {1, "CLASSIC", "046060020100"},
        {2, "BLAZE", "0780c00164020100"},
        {3, nullptr, "046060020100"},
    };
    for (const auto& c : cases) {
        FakeLink link;
        MatchingInet_Win m(nullptr, &link);
        startSearch(m, link, c.choice);
        const ux::kesto::LinkStartConfig& r = link.starts.back();
        EXPECT_EQ(r.titleKeys[0], "BDFF20190225");
        size_t next = 1;
        if (c.ruleWord) {
            EXPECT_EQ(r.titleKeys[next++], c.ruleWord);
        }
        EXPECT_EQ(r.titleKeys[next++], c.key) << "choice " << c.choice;
        EXPECT_EQ(r.titleKeys[next], "");
        EXPECT_EQ(r.minPlayer, 1);
        EXPECT_EQ(r.maxPlayer, 1);
        EXPECT_EQ(r.topology, 1u);
        EXPECT_EQ(r.userId, 1234u);
        EXPECT_EQ(r.rating, 2000);
        EXPECT_TRUE(m.isSearching());
        EXPECT_FALSE(m.isSearchEnded());
    }
}

TEST_F(MatchingInetTest, NationwideRequestsTakeTheWideningEntryAndTheRecentOpponents)
{
    KestoManager kesto;
    KestoManager* previous = kestoManager;
    kestoManager = &kesto;
    kesto.settings.widening[0] = {150, 3};
    arcadePlayState.cardPlayer.playerId = 0;  // a guest
    for (int32_t id : {31, 32, 33, 34}) arcadePlayState.addRecentOpponent(id);
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    startSearch(m, link, 1);
    const ux::kesto::LinkStartConfig& r = link.starts.back();
    EXPECT_EQ(r.scope, 0u);
    EXPECT_EQ(r.userId, 0xFFFFFFFFu) << "a guest asks as -1";
    EXPECT_EQ(r.ratingMin, 1850);
    EXPECT_EQ(r.ratingMax, 2150);
    EXPECT_EQ(r.accessControl[0].type, 2);
    EXPECT_EQ(r.accessControl[0].param, 0xFFFFFFFFu);
    EXPECT_EQ(r.accessControl[0].list, (std::vector<uint32_t>{34, 33, 32}));
    EXPECT_EQ(arcadePlayState.searchStep, 0);

    // No recent opponents, or a recent count of 0: the single id 0.
    kesto.settings.widening[0] = {0, 0};
    FakeLink other;
    MatchingInet_Win n(nullptr, &other);
    arcadePlayState.searchStep = -1;
    startSearch(n, other, 1);
    EXPECT_EQ(other.starts.back().accessControl[0].list, (std::vector<uint32_t>{0}));
    EXPECT_EQ(other.starts.back().ratingMin, 0);
    EXPECT_EQ(other.starts.back().ratingMax, 50000);
    kestoManager = previous;
}

TEST_F(MatchingInetTest, StoreModeAsksInTheStoreScopeWithTheWholeWindow)
{
    arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, true);
    playerTable.entries[0].net.rating = 60000;  // a damaged record asks as 50000
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    startSearch(m, link, 2);
    const ux::kesto::LinkStartConfig& r = link.starts.back();
    EXPECT_EQ(r.scope, 2u);
    EXPECT_EQ(r.rating, 50000);
    EXPECT_EQ(r.ratingMin, 0);
    EXPECT_EQ(r.ratingMax, 50000);
    EXPECT_TRUE(r.accessControl[0].list.empty());
    EXPECT_EQ(r.titleKeys[2].back(), '1') << "the store bit ends the condition key";
    EXPECT_EQ(arcadePlayState.searchStep, -1) << "no widening in the store";
    // No widening: the search stays however long it waits.
    for (int i = 0; i < 5000; ++i) m.update();
    EXPECT_EQ(link.starts.size(), 1u);
    EXPECT_EQ(link.ends, 0);
}

// The operator's matching group is the last title key of an in-store request.
class MatchingInetGroupTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        resetPlayer();
    }
    void TearDown() override
    {
        arcadePlayState.reset();
        playerTableClear();
        VynFolderFixture::TearDown();
    }
};

TEST_F(MatchingInetGroupTest, StoreModeAddsTheMatchingGroupLetter)
{
    {
        std::ofstream settings(path("cabinet_settings.txt"));
        settings << "matching_group = Q\n";
    }
    restart();
    arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, true);
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    startSearch(m, link, 1);
    const ux::kesto::LinkStartConfig& r = link.starts.back();
    EXPECT_EQ(r.titleKeys[1], "CLASSIC");
    EXPECT_EQ(r.titleKeys[2], "046060020101") << "the store bit set";
    EXPECT_EQ(r.titleKeys[3], "Q");
    // Outside the store the group is not asked for.
    arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, false);
    FakeLink other;
    MatchingInet_Win n(nullptr, &other);
    startSearch(n, other, 1);
    EXPECT_EQ(other.starts.back().titleKeys[3], "");
}

TEST_F(MatchingInetTest, WideningRestartsTheSearchOnlyWhenTheEntryChanges)
{
    KestoManager kesto;
    KestoManager* previous = kestoManager;
    kestoManager = &kesto;
    kesto.settings.wideningInterval = 2;  // 120 frames
    for (int i = 0; i < GameSettings::kWideningSteps; ++i) kesto.settings.widening[i] = {100, 0};
    kesto.settings.widening[2] = {300, 0};
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    startSearch(m, link, 1);
    EXPECT_EQ(m.wideningTimerFrames(), 120);
    // Step 0 -> 1: the same entry, the timer runs again.
    for (int i = 0; i < 120; ++i) m.update();
    EXPECT_EQ(arcadePlayState.searchStep, 1);
    EXPECT_EQ(link.ends, 0);
    EXPECT_EQ(m.wideningTimerFrames(), 120);
    // Step 1 -> 2: a wider window; the link session ends and the search starts again.
    for (int i = 0; i < 120; ++i) m.update();
    EXPECT_EQ(arcadePlayState.searchStep, 2);
    EXPECT_EQ(link.ends, 1);
    EXPECT_TRUE(m.isSearchEnded());
    m.update();
    ASSERT_EQ(link.starts.size(), 2u);
    EXPECT_EQ(link.starts.back().ratingMin, 1700);
    EXPECT_EQ(link.starts.back().ratingMax, 2300);
    // A link that found its match does not widen.
    link.matched = true;
    for (int i = 0; i < 500; ++i) m.update();
    EXPECT_EQ(link.starts.size(), 2u);
    // The last entry holds for ever: steps past 8 take it.
    arcadePlayState.searchStep = 20;
    link.matched = false;
    for (int i = 0; i < 500; ++i) m.update();
    EXPECT_EQ(link.starts.size(), 2u);
    kestoManager = previous;
}

TEST_F(MatchingInetTest, ASearchWhoseLinkGaveUpOnItsOwnStartsAgain)
{
    // The link's match attempt ended without a peer (its checks timed out) and it stands by
    // again: the search does not wait for ever on a session that is over.
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    m.start();
    startSearch(m, link, 1);
    ASSERT_TRUE(m.isSearching());
    for (int i = 0; i < 30; ++i) m.update();
    EXPECT_EQ(link.starts.size(), 1u) << "a session under way is left alone";
    link.ended = true;
    int frames = 0;
    while (link.starts.size() == 1 && frames < 1000) {
        m.update();
        ++frames;
    }
    EXPECT_EQ(link.starts.size(), 2u);
    EXPECT_LE(frames, MatchingInet_Win::kEndedSearchFrames + 2);
}

// A new rule choice while a search is out: the link's session ends, the new request goes out,
// and the peer it links is taken up. Left to run, the old session would never report ended
// and its peer would never be met.
TEST_F(MatchingInetTest, ARuleChoiceWhileASearchIsOutEndsItAndTheNewSearchMeetsItsPeer)
{
    FakeLink link, peerLink;
    MatchingInet_Win m(nullptr, &link);
    MatchingInet_Win peer(nullptr, &peerLink);
    startSearch(m, link, 1);
    ASSERT_TRUE(m.isSearching());
    m.setRuleChoice(2);
    EXPECT_EQ(link.ends, 1) << "the session under way ends";
    m.update();
    ASSERT_EQ(link.starts.size(), 2u) << "the new search goes out";
    EXPECT_EQ(link.starts.back().titleKeys[1], "BLAZE");
    EXPECT_TRUE(m.isSearching());
    startSearch(peer, peerLink, 2);
    support::linkFakePair(link, peerLink);
    m.update();
    peer.update();
    EXPECT_TRUE(m.isSucceeded());
    EXPECT_TRUE(peer.isSucceeded());
    m.setRuleChoice(1);
    EXPECT_EQ(link.ends, 1) << "a linked session is no search: it is not ended here";
}

TEST_F(MatchingInetTest, AFailedStartIsTriedAgainAndAnUnavailableServerEndsTheSearch)
{
    FakeLink link;
    link.startResult = -1;
    MatchingInet_Win m(nullptr, &link);
    m.setRuleChoice(1);
    m.update();
    EXPECT_EQ(link.starts.size(), 1u);
    EXPECT_TRUE(m.isSearchEnded());
    m.update();
    EXPECT_EQ(link.starts.size(), 2u) << "tried again on the next frame";
    link.startResult = 0;
    m.update();
    EXPECT_EQ(link.starts.size(), 3u);
    EXPECT_TRUE(m.isSearching());
    link.serverAvailable = false;
    m.update();
    EXPECT_FALSE(m.isSearching());
    EXPECT_EQ(link.ends, 1);
    for (int i = 0; i < 10; ++i) m.update();
    EXPECT_EQ(link.starts.size(), 3u) << "no restart while the server is away";
    link.serverAvailable = true;
    m.update();
    EXPECT_EQ(link.starts.size(), 4u);
}

// -- Sends ---------------------------------------------------------------------------------

TEST_F(MatchingInetTest, SendsAboveTheLimitsAreRefused)
{
    FakeLink a, b;
    a.peer = &b;
    a.connected = b.connected = true;
    MatchingInet_Win m(nullptr, &a);
    const std::vector<uint8_t> data(2000, 7);
    EXPECT_TRUE(m.sendUser(data.data(), 124));
    EXPECT_FALSE(m.sendUser(data.data(), 125));
    EXPECT_TRUE(m.send(data.data(), 1023));
    EXPECT_FALSE(m.send(data.data(), 1024));
    EXPECT_FALSE(m.sendReliable(data.data(), 10)) << "no block channel before a peer is linked";
    ASSERT_EQ(b.queue.size(), 2u);
    EXPECT_EQ(b.queue.front().size(), 128u);
    a.connected = false;
    EXPECT_FALSE(m.sendUser(data.data(), 4));
}

// -- The rated result ----------------------------------------------------------------------

// Open a rated match on a connected host and end it as won or lost.
void playRated(MatchingInet_Win& m, bool won)
{
    m.beginMatch();
    matchSettings.entries[0].slotFlags = won ? kSlotSetWinner : 0;
    matchSettings.entries[1].slotFlags = won ? 0 : kSlotSetWinner;
    m.endMatch(true, false, true);
}

TEST_F(MatchingInetTest, RatedResultsMoveTheRatingAndTheCounts)
{
    const struct {
        const char* what;
        uint16_t own;
        uint16_t opponent;
        bool won;
        uint16_t ownAfter;
        uint16_t opponentAfter;
        uint16_t shown;
    } cases[] = {
        // floor((1.05 - 0.5) x 32 + 2000.5) = 2018; the loser floor((-0.05 - 0.5) x 32 + 2000.5) = 1982.
        {"even win", 2000, 2000, true, 2018, 1982, 36},
        {"even loss", 2000, 2000, false, 1982, 2018, 36},
        // E = 1/(1+10) against a player 400 higher: floor((1.05 - 0.0909) x 32 + 2000.5) = 2031.
        // The loser: E = 10/11, floor((-0.05 - 0.90909) x 32 + 2400.5) = 2369.
        {"upset win", 2000, 2400, true, 2031, 2369, 338},
        // A damaged record above the cap would change by 200 or more: not applied, shown 0.
        {"damaged rating", 65535, 2000, true, 65535, 2000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetPlayer(c.own);
        FakeLink link;
        MatchingInet_Win m(nullptr, &link);
        arcadePlayState.opponentRating = c.opponent;
        PlayerSaveNet& net = playerTable.entries[0].net;
        net.winStreak = 4;
        playRated(m, c.won);
        EXPECT_EQ(net.rating, c.ownAfter);
        EXPECT_EQ(arcadePlayState.opponentRating, c.opponentAfter);
        EXPECT_EQ(arcadePlayState.onlineResultValue, c.shown);
        EXPECT_EQ(net.ratedMatches, 1);
        EXPECT_EQ(net.careerMatches, 1);
        EXPECT_EQ(net.ratedWins, c.won ? 1 : 0);
        EXPECT_EQ(net.ratedLosses, c.won ? 0 : 1);
        EXPECT_EQ(net.careerWins, c.won ? 1 : 0);
        EXPECT_EQ(net.winStreak, c.won ? 5 : 0);
        EXPECT_EQ(net.league, 1) << "league mode 0 leaves the league";
        EXPECT_EQ(net.onlineFlags & 1, 0) << "the rated match is closed";
        EXPECT_EQ(m.matchingState(), MatchingInet_Win::kUploadAfterEnd);
        const CardPlayerRecord& card = arcadePlayState.cardPlayer;
        EXPECT_EQ(card.classicRating, c.ownAfter);
        EXPECT_EQ(card.classicGames, 1u);
        EXPECT_EQ(card.classicWins, c.won ? 1u : 0u);
        EXPECT_EQ(card.prevClassicRating, 2000);
        EXPECT_EQ(card.penaltyKind, CardPlayerRecord::kPenaltyNone);
    }
}

// The loser's handicap level is the word after the flags in the loser's match entry: the
// games it won in the set. The winner's games and the handicap of the entry's option bits do
// not count. Winner factor 1.05 - 0.05h, loser factor 0.05h - 0.05.
TEST_F(MatchingInetTest, TheLosersGamesWonShiftTheChange)
{
    const struct {
        const char* what;
        bool won;
        uint16_t loserGames;
        uint16_t winnerGames;
        uint16_t loserOptionHandicap;
        uint16_t own;
        uint16_t opponent;
        uint16_t ownAfter;
        uint16_t opponentAfter;
    } cases[] = {
        // floor((1.0 - 0.5) x 32 + 2000.5) = 2016; floor((0 - 0.5) x 32 + 2000.5) = 1984.
        {"won, the loser took a game", true, 1, 2, 0, 2000, 2000, 2016, 1984},
        {"lost, after taking a game", false, 1, 2, 0, 2000, 2000, 1984, 2016},
        // floor((0.9 - 0.5) x 32 + 2000.5) = 2013; floor((0.1 - 0.5) x 32 + 2000.5) = 1987.
        {"won, the loser took three", true, 3, 4, 0, 2000, 2000, 2013, 1987},
        // Nine games: floor((0.6 - 0.5) x 32 + 2000.5) = 2003, the loser floor((0.4 - 0.5) x 32
        // + 2000.5) = 1997.
        {"lost, after taking nine games", false, 9, 10, 0, 2000, 2000, 1997, 2003},
        // Against a player 400 higher, E = 1/11: the loser floor((0.05 - 0.0909) x 32 + 2000.5)
        // = 1999, the winner floor((0.95 - 0.9091) x 32 + 2400.5) = 2401.
        {"lost to a higher rating, two games", false, 2, 3, 0, 2000, 2400, 1999, 2401},
        // No game taken: the option bits' handicap is no part of it, nor the winner's games.
        {"won, the loser took none", true, 0, 2, 2, 2000, 2000, 2018, 1982},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetPlayer(c.own);
        arcadePlayState.opponentRating = c.opponent;
        FakeLink link;
        MatchingInet_Win m(nullptr, &link);
        MatchEntry& winner = matchSettings.entries[c.won ? 0 : 1];
        MatchEntry& loser = matchSettings.entries[c.won ? 1 : 0];
        winner.gameWins = c.winnerGames;
        loser.gameWins = c.loserGames;
        loser.options = static_cast<uint16_t>(c.loserOptionHandicap << kOptionHandicapShift);
        playRated(m, c.won);
        EXPECT_EQ(playerTable.entries[0].net.rating, c.ownAfter);
        EXPECT_EQ(arcadePlayState.opponentRating, c.opponentAfter);
    }
}

TEST_F(MatchingInetTest, WinsAndTiersStopAtTheirCaps)
{
    const struct {
        uint16_t own;
        uint8_t tier;
        bool top;
    } cases[] = {{9000, 0, false}, {9990, 0, true}, {14990, 1, true}, {29990, 3, true}, {49995, 5, true}};
    for (const auto& c : cases) {
        resetPlayer(c.own);
        arcadePlayState.opponentRating = c.own;
        PlayerSaveNet& net = playerTable.entries[0].net;
        net.ratedWins = 0xFFFF;
        net.careerWins = 9999;
        net.careerMatches = 9999;
        net.ratedMatches = 0xFFFF;
        FakeLink link;
        MatchingInet_Win m(nullptr, &link);
        playRated(m, true);
        EXPECT_EQ(net.ratedWins, 0xFFFF);
        EXPECT_EQ(net.careerWins, 9999);
        EXPECT_EQ(net.careerMatches, 9999);
        EXPECT_EQ(net.ratedMatches, 0xFFFF);
        EXPECT_EQ(net.bestTier, c.tier) << c.own;
        EXPECT_EQ((net.onlineFlags & 2) != 0, c.top) << c.own;
    }
    // The best tier never falls.
    resetPlayer(14990);
    playerTable.entries[0].net.bestTier = 4;
    arcadePlayState.opponentRating = 14990;
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    playRated(m, true);
    EXPECT_EQ(playerTable.entries[0].net.bestTier, 4);
}

TEST_F(MatchingInetTest, EndMatchWithoutAnOpenMatchDoesNothing)
{
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    matchSettings.entries[0].slotFlags = kSlotSetWinner;
    m.endMatch(true, false, true);
    EXPECT_EQ(playerTable.entries[0].net.rating, 2000);
    EXPECT_EQ(playerTable.entries[0].net.ratedMatches, 0);
    EXPECT_EQ(m.matchingState(), MatchingInet_Win::kIdle) << "not even the state changes";
    EXPECT_EQ(arcadePlayState.cardPlayer.classicGames, 0u);
}

TEST_F(MatchingInetTest, APlayAgainOpensTheBookedMatchAgainAndItsSetIsBookedToo)
{
    resetPlayer(2000);
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    arcadePlayState.opponentRating = 2000;
    playRated(m, true);
    ASSERT_FALSE(m.isNetworkMatchRunning());
    m.setupRematchSlots();
    EXPECT_TRUE(m.isNetworkMatchRunning()) << "the next set meets and exchanges seeds as a match";
    EXPECT_TRUE(m.isGameExchangeActive());
    EXPECT_EQ(playerTable.entries[0].net.onlineFlags & 1, 1) << "the rated match is open again";
    matchSettings.entries[0].slotFlags = 0;
    matchSettings.entries[1].slotFlags = kSlotSetWinner;
    m.endMatch(true, false, true);
    EXPECT_EQ(playerTable.entries[0].net.ratedMatches, 2);
    EXPECT_EQ(playerTable.entries[0].net.careerWins, 1);
}

TEST_F(MatchingInetTest, BeginMatchOpensTheRatedMatchOnceAndAClubMatchCountsClubWins)
{
    FakeLink link;
    MatchingInet_Win m(nullptr, &link);
    arcadePlayState.searchStep = 3;
    matchSettings.rule = 0;
    m.beginMatch();
    EXPECT_EQ(playerTable.entries[0].net.onlineFlags & 1, 1);
    EXPECT_EQ(arcadePlayState.cardPlayer.penaltyKind, CardPlayerRecord::kPenaltyBlaze);
    EXPECT_EQ(arcadePlayState.searchStep, -1);
    EXPECT_TRUE(m.isMatchOpen());
    m.endMatch(false, true, false);  // kept open: a pending penalty stays
    EXPECT_EQ(playerTable.entries[0].net.onlineFlags & 1, 1);
    EXPECT_EQ(arcadePlayState.cardPlayer.penaltyKind, CardPlayerRecord::kPenaltyBlaze);
    EXPECT_EQ(playerTable.entries[0].net.ratedMatches, 0) << "not counted";

    m.setMatchKind(MatchingInet_Win::kMatchClub);
    playerTable.entries[0].net.onlineFlags = 0;
    m.beginMatch();
    EXPECT_EQ(playerTable.entries[0].net.onlineFlags & 1, 0) << "a club match is not rated";
    matchSettings.entries[0].slotFlags = kSlotSetWinner;
    m.endMatch(true, false, true);
    EXPECT_EQ(playerTable.entries[0].net.clubMatches, 1);
    EXPECT_EQ(playerTable.entries[0].net.clubWins, 1);
    EXPECT_EQ(playerTable.entries[0].net.rating, 2000);
    EXPECT_EQ(arcadePlayState.cardPlayer.blazeGames, 1u);
}

// -- Two cabinets --------------------------------------------------------------------------

struct Cabinet {
    FakeLink link;
    std::unique_ptr<MatchingInet_Win> matching;
};

// Link the two ends as the link server would once both searched.
void linkPair(Cabinet& a, Cabinet& b) { support::linkFakePair(a.link, b.link); }

void frame(Cabinet& a, Cabinet& b)
{
    a.matching->update();
    b.matching->update();
}

class MatchingInetPairTest : public MatchingInetTest {
protected:
    void SetUp() override
    {
        MatchingInetTest::SetUp();
        makePair();
    }

    // Two fresh cabinets, both searching and linked (`a` the link's host).
    void makePair()
    {
        a.matching.reset();
        b.matching.reset();
        a.link = FakeLink{};
        b.link = FakeLink{};
        a.matching = std::make_unique<MatchingInet_Win>(nullptr, &a.link);
        b.matching = std::make_unique<MatchingInet_Win>(nullptr, &b.link);
        a.matching->start();
        b.matching->start();
        startSearch(*a.matching, a.link, 1);
        startSearch(*b.matching, b.link, 1);
        linkPair(a, b);
    }

    // Two fresh cabinets of a club search, each owning a room or not.
    void makeClubPair(bool aOwns, bool bOwns)
    {
        makePair();
        for (Cabinet* c : {&a, &b}) c->matching->setMatchKind(MatchingInet_Win::kMatchClub);
        a.matching->setRoomOwner(aOwns);
        b.matching->setRoomOwner(bOwns);
        firstUpdatesAs501And502();
    }
    // Each end's first update once linked (its profile goes out), `a` with player id 501 and
    // `b` with 502.
    void firstUpdatesAs501And502()
    {
        arcadePlayState.cardPlayer.playerId = 501;
        a.matching->update();
        arcadePlayState.cardPlayer.playerId = 502;
        b.matching->update();
    }

    void exchangeProfiles()
    {
        for (int i = 0; i < 10 && !(a.matching->isPeerProfileReceived() && b.matching->isPeerProfileReceived()); ++i)
            frame(a, b);
        ASSERT_TRUE(a.matching->isPeerProfileReceived());
        ASSERT_TRUE(b.matching->isPeerProfileReceived());
    }

    Cabinet a, b;
};

TEST_F(MatchingInetPairTest, TwoCabinetsExchangeProfilesPlayInLockStepAndLeave)
{
    frame(a, b);
    EXPECT_TRUE(a.matching->isSucceeded());
    EXPECT_EQ(a.matching->getLocalPlayerIndex(), 0);
    EXPECT_EQ(b.matching->getLocalPlayerIndex(), 1);
    EXPECT_TRUE(a.matching->isHost());
    EXPECT_FALSE(b.matching->isHost());
    exchangeProfiles();
    MatchProfile seen;
    ASSERT_TRUE(b.matching->getPeerProfile(0, seen));
    EXPECT_EQ(std::u16string(seen.name), u"LOCAL");
    EXPECT_EQ(seen.rating, 2000);
    EXPECT_EQ(b.matching->profileSlot(0).playerId, 1234);
    ASSERT_TRUE(a.matching->getPeerProfile(1, seen));
    EXPECT_FALSE(a.matching->getPeerProfile(2, seen));

    // The entries of the match from the profiles.
    a.matching->fillPlayerSlots(matchSettings);
    EXPECT_EQ(std::u16string(matchSettings.entries[1].secondName), u"LOCAL");
    EXPECT_EQ(matchSettings.entries[1].rating, 2000);

    // User data in both directions, reliable and not.
    Received atA, atB;
    a.matching->setReceiveCallback(onUserData, &atA);
    b.matching->setReceiveCallback(onUserData, &atB);
    const uint8_t hello[] = {9, 8, 7};
    EXPECT_TRUE(a.matching->sendUserReliable(hello, sizeof hello));
    EXPECT_TRUE(b.matching->sendUser(hello, 2));
    frame(a, b);
    frame(a, b);
    EXPECT_EQ(atB.calls, 1);
    EXPECT_EQ(atB.sender, 0);
    EXPECT_EQ(atB.bytes, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(atA.calls, 1);
    EXPECT_EQ(atA.sender, 1);

    // Lock-step: each cabinet writes its own record every frame; both must play the same
    // pairs of records, frame by frame.
    a.matching->beginMatch();
    b.matching->beginMatch();
    Cabinet* both[2] = {&a, &b};
    std::vector<std::vector<uint8_t>> played[2];
    for (int turn = 0; turn < 400; ++turn) {
        for (int side = 0; side < 2; ++side) {
            MatchingInet_Win& m = *both[side]->matching;
            const int32_t before = m.getLocalFrameCount();
            if (uint8_t* own = m.getLocalFrameRecord()) {
                own[0] = static_cast<uint8_t>(side + 1);
                own[1] = static_cast<uint8_t>(before);
                own[2] = static_cast<uint8_t>(before * 7 + side);
            }
            m.update();
            const int32_t after = m.getLocalFrameCount();
            if (after > before && after > 0) {
                std::vector<uint8_t> pair;
                for (int p = 0; p < 2; ++p) {
                    const uint8_t* r = m.getPlayerFrameRecord(p, after);
                    ASSERT_NE(r, nullptr);
                    pair.insert(pair.end(), r, r + FrameSync::kRecordSize);
                }
                played[side].push_back(pair);
            }
        }
    }
    EXPECT_TRUE(a.matching->isFrameSyncRunning());
    ASSERT_GT(played[0].size(), 300u);
    const size_t common = std::min(played[0].size(), played[1].size());
    for (size_t f = 0; f < common; ++f) ASSERT_EQ(played[0][f], played[1][f]) << "frame " << f + 1;
    bool sawB = false;
    for (const auto& pair : played[0]) sawB = sawB || pair[24] == 2;
    EXPECT_TRUE(sawB) << "the guest's records reach the host";

    // The match ends; both cabinets book it; the host leaves and the guest drains.
    matchSettings.entries[0].slotFlags = kSlotSetWinner;
    a.matching->endMatch(true, false, true);
    EXPECT_EQ(playerTable.entries[0].net.rating, 2018);
    b.matching->endMatch(false, false, false);
    frame(a, b);  // past the upload states
    frame(a, b);
    const int guestEnds = b.link.ends;
    a.matching->cancelMatching();
    EXPECT_EQ(a.matching->matchingState(), MatchingInet_Win::kDraining);
    int frames = 0;
    while ((a.matching->isBusy() || b.matching->isBusy() || b.link.ends == guestEnds) && frames < 20) {
        frame(a, b);
        ++frames;
    }
    EXPECT_LT(frames, 20);
    EXPECT_GT(b.link.ends, guestEnds) << "the leave message made the guest end its link";
    EXPECT_EQ(a.matching->matchingState(), MatchingInet_Win::kIdle);
    EXPECT_EQ(b.matching->matchingState(), MatchingInet_Win::kIdle);
    EXPECT_FALSE(a.matching->hasBlockChannel());
    EXPECT_EQ(manager->abortCalls, 0u) << "a match that was closed is not aborted";
}

// Lock-step frames until each side has played `frames` of its match; false if they stop
// coming.
bool playLockStep(Cabinet& a, Cabinet& b, int32_t frames)
{
    for (int turn = 0; turn < frames * 4; ++turn) {
        if (a.matching->getLocalFrameCount() >= frames && b.matching->getLocalFrameCount() >= frames) return true;
        frame(a, b);
    }
    return false;
}

// The match entries take the players' profiles field by field; the league byte of an entry is
// what a replay of the match later shows as each player's affiliation (a league of 0 hides the
// player's texts there), and the set wins start from the player's rated wins.
TEST_F(MatchingInetPairTest, TheMatchEntriesTakeEachPlayersLeagueFromItsProfile)
{
    playerTable.entries[0].net.league = 9;
    playerTable.entries[0].net.ratedMatches = 31;
    playerTable.entries[0].net.ratedWins = 417;
    frame(a, b);
    exchangeProfiles();
    for (MatchEntry& e : matchSettings.entries) {
        e.league = 0;
        e.setWins = 0;
    }
    a.matching->fillPlayerSlots(matchSettings);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(matchSettings.entries[slot].league, 9);
        EXPECT_EQ(matchSettings.entries[slot].ratedMatches, 31);
        EXPECT_EQ(matchSettings.entries[slot].setWins, 417);
    }
}

TEST_F(MatchingInetPairTest, AfterALeftMatchTheLockStepStopsAndTheNextPeerGetsItsOwn)
{
    exchangeProfiles();
    a.matching->beginMatch();
    b.matching->beginMatch();
    ASSERT_TRUE(playLockStep(a, b, 120));
    matchSettings.entries[0].slotFlags = kSlotSetWinner;
    a.matching->endMatch(true, false, true);
    b.matching->endMatch(false, false, false);
    // Both leave the match (the result menu's way back to the search), the host first, and
    // their scenes end the game exchange as they go.
    a.matching->cancelMatching();
    b.matching->cancelMatching();
    a.matching->leave();
    b.matching->leave();
    for (int i = 0; i < 400 && (a.matching->isBusy() || b.matching->isBusy()); ++i) frame(a, b);
    ASSERT_FALSE(a.matching->isBusy());
    ASSERT_FALSE(b.matching->isBusy());

    // With the peer gone nothing waits for its records: the frame loop's watchdog (600 silent
    // frames on the internet) must have nothing to count while the cabinets search again.
    for (int i = 0; i < 700; ++i) {
        frame(a, b);
        ASSERT_TRUE(a.matching->isSyncFrameReady()) << "frame " << i;
        ASSERT_TRUE(b.matching->isSyncFrameReady()) << "frame " << i;
    }
    EXPECT_FALSE(a.matching->isRecordExchangeReady());

    // The second search links the two again: profiles, then a lock-step of their own from the
    // first frame.
    startSearch(*a.matching, a.link, 1);
    startSearch(*b.matching, b.link, 1);
    linkPair(a, b);
    frame(a, b);
    exchangeProfiles();
    a.matching->beginMatch();
    b.matching->beginMatch();
    // The new match's scene holds its first seed until the game exchange is active.
    EXPECT_TRUE(a.matching->isGameExchangeActive());
    EXPECT_TRUE(b.matching->isGameExchangeActive());
    EXPECT_EQ(a.matching->frameSyncObject().state(), FrameSync::kSetupPending);
    EXPECT_EQ(b.matching->frameSyncObject().state(), FrameSync::kSetupPending);
    frame(a, b);
    EXPECT_EQ(a.matching->getLocalFrameCount(), 0) << "counted from the new match's start";
    ASSERT_TRUE(playLockStep(a, b, 120));
    EXPECT_EQ(manager->abortCalls, 0u);
}

TEST_F(MatchingInetPairTest, ExchangeRecordsAndBarriersRideInTheFrameRecords)
{
    exchangeProfiles();
    EXPECT_FALSE(a.matching->isRecordExchangeReady()) << "no frames flow before the match";
    EXPECT_EQ(a.matching->peerExchangeRecord(1), nullptr);
    a.matching->beginMatch();
    b.matching->beginMatch();
    for (int i = 0; i < 20; ++i) frame(a, b);
    ASSERT_TRUE(a.matching->isRecordExchangeReady());
    ASSERT_TRUE(b.matching->isRecordExchangeReady());

    uint8_t* own = a.matching->ownExchangeRecord();
    own[0] = 5;
    own[4] = 0x78;
    own[19] = 0x9A;
    EXPECT_EQ(a.matching->peerExchangeRecord(0), own) << "the own slot reads the own record";
    bool arrived = false;
    for (int i = 0; i < 30 && !arrived; ++i) {
        frame(a, b);
        const uint8_t* seen = b.matching->peerExchangeRecord(0);
        arrived = seen && seen[0] == 5 && seen[4] == 0x78 && seen[19] == 0x9A;
    }
    EXPECT_TRUE(arrived) << "the host's record reaches the guest";
    b.matching->setOwnHaltStatus(255);
    for (int i = 0; i < 30 && a.matching->peerHaltStatus(1) != 255; ++i) frame(a, b);
    EXPECT_EQ(a.matching->peerHaltStatus(1), 255) << "the guest's halt status reaches the host";
    EXPECT_EQ(b.matching->peerHaltStatus(1), 255);
    a.matching->resetGameRecord();
    EXPECT_EQ(own[0], 0);
    EXPECT_EQ(own[4], 0x78) << "the value is no game field";
    EXPECT_EQ(own[19], 0);

    // A barrier passes only once both have reached it.
    int passedA = 0, passedB = 0;
    for (int i = 0; i < 40; ++i) {
        if (!passedA && a.matching->barrier(16)) passedA = i + 1;
        frame(a, b);
    }
    EXPECT_EQ(passedA, 0) << "the host waits for the guest";
    for (int i = 0; i < 40 && !(passedA && passedB); ++i) {
        if (!passedA && a.matching->barrier(16)) passedA = i + 1;
        if (!passedB && b.matching->barrier(16)) passedB = i + 1;
        frame(a, b);
    }
    EXPECT_GT(passedA, 0);
    EXPECT_GT(passedB, 0);
    EXPECT_EQ(a.matching->presentPeerCount(), 2);
    EXPECT_EQ(a.matching->expectedPeerCount(), 2);
}

TEST_F(MatchingInetPairTest, ALinkLostBeforeTheProfileRestartsTheSearch)
{
    frame(a, b);  // linked, profiles queued
    EXPECT_TRUE(a.matching->isSucceeded());
    b.link.dropAll = true;
    a.link.connected = false;
    a.link.matched = false;
    a.matching->update();
    EXPECT_FALSE(a.matching->isSucceeded());
    EXPECT_TRUE(a.matching->isSearchEnded());
    EXPECT_FALSE(a.matching->hasBlockChannel());
    const size_t starts = a.link.starts.size();
    a.matching->update();
    EXPECT_EQ(a.link.starts.size(), starts + 1) << "a new search";
    EXPECT_EQ(manager->abortCalls, 0u);
}

// Whether a wait screen on this cabinet would end its wait now and go on to the room: the
// wait screens see the matching object through the matching face. With `kept`, a club wait
// reached with no search of its own, which goes on only with the link a match kept.
bool waitGoesOn(NetworkManager& manager, Cabinet& c, bool kept = false)
{
    BaseMatching* before = manager.matching;
    manager.matching = c.matching.get();
    InternetMatchingFace* face = internetMatchingFace();
    const bool on = face && !face->isBusy() && (!kept || face->isLinkKept()) && face->isSucceeded() &&
                    face->isPeerProfileReceived();
    manager.matching = before;
    return on;
}

// Block-channel packets on their way to `c` are lost (the keep-alives still come through).
void loseBlocksTo(Cabinet& c)
{
    auto& queue = c.link.queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [](const std::vector<uint8_t>& p) {
                                   const uint32_t magic = p.size() < 4 ? 0 : p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
                                   return magic == MatchingInet_Win::kBlockMagic;
                               }),
                queue.end());
}

// A wait goes on to the room only once the other cabinet holds its profile too, and in an
// ordinary meeting both go on within a few frames.
TEST_F(MatchingInetPairTest, AWaitGoesOnOnlyOnceThePeerHoldsItsProfileToo)
{
    bool on[2] = {};
    for (int i = 0; i < 60 && !(on[0] && on[1]); ++i) {
        frame(a, b);
        on[0] = waitGoesOn(*manager, a);
        on[1] = waitGoesOn(*manager, b);
        MatchProfile seen;
        if (on[0]) {
            ASSERT_TRUE(b.matching->getPeerProfile(0, seen)) << "frame " << i;
        }
        if (on[1]) {
            ASSERT_TRUE(a.matching->getPeerProfile(1, seen)) << "frame " << i;
        }
    }
    EXPECT_TRUE(on[0]);
    EXPECT_TRUE(on[1]);
    EXPECT_TRUE(a.matching->isMeetingComplete());
    EXPECT_TRUE(b.matching->isMeetingComplete());
}

// A club match played again in the room keeps its link: the match scene marks it kept as it
// leaves, and the club wait takes it as its meeting. The mark lasts only as long as that link
// is the meeting: leaving the peer (END), a new search, a lost peer and the next match's start
// each end it, so that what a wait later finds succeeded is never taken for a kept link; and
// a meeting that is not complete is not kept at all.
TEST_F(MatchingInetPairTest, AKeptClubLinkIsTheLobbysMeetingUntilItEndsSearchesOrPlays)
{
    struct Case {
        const char* name;
        std::function<void(Cabinet&)> after;
    };
    const Case cases[] = {
        {"nothing after the keep", [](Cabinet&) {}},
        {"left (END)", [](Cabinet& c) { c.matching->cancelMatching(); }},
        {"a new search", [](Cabinet& c) { c.matching->setRuleChoice(1); }},
        {"the peer lost", [](Cabinet& c) { c.link.playerState = 1; }},
        {"the next match begun", [](Cabinet& c) { c.matching->beginMatch(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        makeClubPair(true, false);
        ASSERT_NO_FATAL_FAILURE(exchangeProfiles());
        for (int i = 0; i < 60 && !(a.matching->isMeetingComplete() && b.matching->isMeetingComplete()); ++i)
            frame(a, b);
        // The club match, played and booked on both.
        for (Cabinet* c : {&a, &b}) ASSERT_TRUE(c->matching->beginMatch());
        for (Cabinet* c : {&a, &b}) c->matching->endMatch(true, false, false);
        for (int i = 0; i < 10; ++i) frame(a, b);
        EXPECT_FALSE(a.matching->isLinkKept()) << "nothing is kept before the scene keeps it";
        EXPECT_FALSE(waitGoesOn(*manager, a, true));
        for (Cabinet* c : {&a, &b}) c->matching->keepLinkForLobby();
        k.after(a);
        for (int i = 0; i < 3; ++i) frame(a, b);
        const bool kept = k.name == cases[0].name;
        EXPECT_EQ(a.matching->isLinkKept(), kept);
        EXPECT_EQ(waitGoesOn(*manager, a, true), kept) << "the club wait takes the link";
        if (kept) {
            EXPECT_TRUE(waitGoesOn(*manager, b, true)) << "the other end's wait takes it too";
        }
    }

    // Kept while the guest's profile has not reached the host: nothing to keep.
    makeClubPair(true, false);
    frame(a, b);
    ASSERT_TRUE(a.matching->isSucceeded());
    ASSERT_FALSE(a.matching->isMeetingComplete());
    a.matching->keepLinkForLobby();
    EXPECT_FALSE(a.matching->isLinkKept());
}

// The host's profile reaches the guest; the guest's blocks (its profile, its acknowledgement
// of the host's) never reach the host; then the link goes. Neither wait may have gone on to a
// room, and both cabinets search again alike: no leave, no cancelled match on either side.
TEST_F(MatchingInetPairTest, ALinkLostBetweenTheTwoProfilesSendsBothBackToSearching)
{
    for (int i = 0; i < 200 && !b.matching->isPeerProfileReceived(); ++i) {
        loseBlocksTo(a);
        frame(a, b);
    }
    ASSERT_TRUE(b.matching->isPeerProfileReceived()) << "the host's profile came";
    for (int i = 0; i < 60; ++i) {
        loseBlocksTo(a);
        frame(a, b);
        ASSERT_FALSE(a.matching->isPeerProfileReceived()) << "the guest's profile never came";
        ASSERT_FALSE(waitGoesOn(*manager, b)) << "frame " << i << ": the guest would stand in a room alone";
        ASSERT_FALSE(waitGoesOn(*manager, a)) << "frame " << i;
    }
    a.link.connected = b.link.connected = false;
    a.link.matched = b.link.matched = false;
    frame(a, b);
    for (Cabinet* c : {&a, &b}) {
        SCOPED_TRACE(c == &a ? "host, without the guest's profile" : "guest, with the host's profile");
        EXPECT_FALSE(c->matching->isSucceeded());
        EXPECT_TRUE(c->matching->isSearchEnded()) << "searches again";
        EXPECT_EQ(c->matching->matchingState(), MatchingInet_Win::kIdle) << "no leave";
        EXPECT_FALSE(c->matching->hasBlockChannel());
        MatchProfile stale;
        EXPECT_FALSE(c->matching->getPeerProfile(c == &a ? 1 : 0, stale)) << "the lost peer's profile is not kept";
    }
    const size_t starts[2] = {a.link.starts.size(), b.link.starts.size()};
    frame(a, b);
    EXPECT_EQ(a.link.starts.size(), starts[0] + 1);
    EXPECT_EQ(b.link.starts.size(), starts[1] + 1);
    EXPECT_EQ(manager->abortCalls, 0u);
}

// The guest wins, and is slow to book it: the host has booked and left, and its leave has
// ended the guest's link before the guest's booking runs. The guest still books its own entry
// of the match (slot 1) as won; read from the link's present state it would be slot 0, the
// loser's, and both cabinets would book a loss.
TEST_F(MatchingInetPairTest, AGuestWhoseLinkEndedBeforeItsBookingStillBooksItsOwnWin)
{
    exchangeProfiles();
    a.matching->beginMatch();
    b.matching->beginMatch();
    ASSERT_TRUE(playLockStep(a, b, 60));
    matchSettings.entries[0].slotFlags = 0;
    matchSettings.entries[1].slotFlags = kSlotSetWinner;
    // The two share one player table here: the host closes its match without counting it.
    a.matching->endMatch(false, false, false);
    a.matching->cancelMatching();
    for (int i = 0; i < 400 && b.link.connected; ++i) frame(a, b);
    ASSERT_FALSE(b.link.connected) << "the host's leave ended the guest's link";
    ASSERT_TRUE(b.matching->isMatchOpen()) << "the guest has not booked yet";
    b.matching->endMatch(true, false, true);
    const PlayerSaveNet& net = playerTable.entries[0].net;
    EXPECT_EQ(net.careerWins, 1);
    EXPECT_EQ(net.ratedWins, 1);
    EXPECT_EQ(net.rating, 2018) << "2000 against 2000, won";
    EXPECT_EQ(arcadePlayState.cardPlayer.classicWins, 1u);
    EXPECT_EQ(manager->abortCalls, 0u) << "a booked match is not aborted";
}

TEST_F(MatchingInetPairTest, APeerLostAfterTheProfileCancelsAndAbortsAnOpenMatch)
{
    exchangeProfiles();
    a.matching->beginMatch();
    a.matching->update();  // past the upload after the match began
    a.link.playerState = 1;  // the peer stopped answering
    a.matching->update();
    EXPECT_EQ(manager->abortCalls, 1u);
    EXPECT_FALSE(a.matching->isSucceeded());
    EXPECT_FALSE(a.matching->isPeerProfileReceived());
    EXPECT_EQ(a.matching->matchingState(), MatchingInet_Win::kLeaving) << "no leave message to a gone peer";
}

TEST_F(MatchingInetPairTest, AChannelThatFailsAfterTheProfileAbortsTheOpenMatch)
{
    exchangeProfiles();
    a.matching->beginMatch();
    b.link.dropAll = true;  // the peer's answers stop coming; the link itself still stands
    a.link.dropAll = true;
    const uint8_t data[] = {1};
    ASSERT_TRUE(a.matching->sendUserReliable(data, sizeof data));
    int frames = 0;
    while (manager->abortCalls == 0 && frames < 2000) {
        a.matching->update();
        ++frames;
    }
    EXPECT_EQ(manager->abortCalls, 1u);
    EXPECT_LT(frames, 2000);
    EXPECT_FALSE(a.matching->isSucceeded());
}

TEST_F(MatchingInetPairTest, LeavingIsBoundedWhenThePeerNeverAcknowledges)
{
    exchangeProfiles();
    b.link.dropAll = true;  // nothing comes back to the host any more
    a.link.dropAll = true;
    a.matching->cancelMatching();
    ASSERT_EQ(a.matching->matchingState(), MatchingInet_Win::kDraining);
    int frames = 0;
    while (a.matching->matchingState() == MatchingInet_Win::kDraining && frames < 1000) {
        a.matching->update();
        ++frames;
    }
    EXPECT_EQ(frames, MatchingInet_Win::kDrainFrames);
    EXPECT_EQ(a.matching->matchingState(), MatchingInet_Win::kLeaving);
    // The link reports ended at once here; a link that never does is let go after 180 frames.
    a.link.ended = false;
    a.link.serverAvailable = true;
    frames = 0;
    while (a.matching->matchingState() == MatchingInet_Win::kLeaving && frames < 1000) {
        a.matching->update();
        ++frames;
    }
    EXPECT_LE(frames, MatchingInet_Win::kLeaveFrames);
    EXPECT_EQ(a.matching->matchingState(), MatchingInet_Win::kIdle);
}

TEST_F(MatchingInetPairTest, TheUploadWaitAfterAMatchIsBounded)
{
    exchangeProfiles();
    KestoManager kesto;
    KestoManager* previous = kestoManager;
    kestoManager = &kesto;
    kesto.slotHandler[KestoManager::kSlotServerAlive] = [](int32_t, uint32_t, void*) { return false; };  // never done
    a.matching->beginMatch();
    a.matching->update();
    a.matching->endMatch(false, false, false);
    int frames = 0;
    while (a.matching->isBusy() && frames < 5000) {
        a.matching->update();
        ++frames;
    }
    EXPECT_FALSE(a.matching->isBusy());
    EXPECT_LE(frames, MatchingInet_Win::kUploadWaitFrames + 2);
    kesto.slotHandler[KestoManager::kSlotServerAlive] = nullptr;
    kestoManager = previous;
}

TEST_F(MatchingInetPairTest, MakeRuleInfoDrawsBetweenTheChosenFamilies)
{
    exchangeProfiles();
    MatchingInet_Win::RuleInfo info;
    a.matching->setRuleChoice(2);
    a.matching->makeRuleInfo(info);
    EXPECT_EQ(info.rule.bytes[0], 1) << "Blaze only";
    EXPECT_EQ(std::u16string(info.name), u"LOCAL");
    a.matching->setRuleChoice(1);
    a.matching->makeRuleInfo(info);
    EXPECT_EQ(info.rule.bytes[0], 0) << "classic only";
    // Either, with no peer: the generator's high bit picks the first bit tried.
    MatchingInet_Win alone(nullptr);
    alone.setRuleChoice(3);
    int blaze = 0;
    for (uint32_t seed = 0; seed < 64; ++seed) {
        randState = seed * 0x9E3779B9u;
        const uint32_t drawn = randStep(randState);
        alone.makeRuleInfo(info);
        const bool expectBlaze = ((drawn >> 16) * 2 >> 16) == 1;
        EXPECT_EQ(info.rule.bytes[0], expectBlaze ? 1 : 0);
        blaze += info.rule.bytes[0];
    }
    EXPECT_GT(blaze, 0);
    EXPECT_LT(blaze, 64);
}

TEST_F(MatchingInetPairTest, BothCabinetsDrawTheSameRuleWhenEitherWasAsked)
{
    // Each cabinet's generator is its own; the family of an "either" search must still come
    // out the same on both, whoever the players are.
    const struct {
        int32_t hostId;
        uint16_t guestRating;
    } cases[] = {{1234, 2000}, {7, 2000}, {-1, 2000}, {1234, 1500}, {99, 2700}, {5, 40000}};
    int blaze = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostId);
        Cabinet host, guest;
        arcadePlayState.cardPlayer.playerId = static_cast<uint32_t>(c.hostId);
        host.matching = std::make_unique<MatchingInet_Win>(nullptr, &host.link);
        guest.matching = std::make_unique<MatchingInet_Win>(nullptr, &guest.link);
        startSearch(*host.matching, host.link, 3);
        startSearch(*guest.matching, guest.link, 3);
        linkPair(host, guest);
        frame(host, guest);  // the host's own profile is built now
        playerTable.entries[0].net.rating = c.guestRating;
        arcadePlayState.cardPlayer.playerId = 77;
        guest.matching->update();  // the guest's now (both share this process's records)
        for (int i = 0; i < 10 && !(host.matching->isPeerProfileReceived() && guest.matching->isPeerProfileReceived()); ++i)
            frame(host, guest);
        ASSERT_TRUE(host.matching->isPeerProfileReceived() && guest.matching->isPeerProfileReceived());
        MatchingInet_Win::RuleInfo onHost, onGuest;
        randState = 0x12345678u;
        host.matching->makeRuleInfo(onHost);
        randState = 0x9ABCDEF1u;
        guest.matching->makeRuleInfo(onGuest);
        EXPECT_EQ(onHost.rule.bytes[0], onGuest.rule.bytes[0]);
        blaze += onHost.rule.bytes[0];
        resetPlayer();
    }
    EXPECT_GT(blaze, 0) << "either family can come out";
    EXPECT_LT(blaze, 6);
}

// -- First contact, keep-alive and a settled link -----------------------------------------

TEST_F(MatchingInetPairTest, ACabinetLinkedEarlyWaitsForItsPeerInsteadOfRestarting)
{
    // The guest's end comes up seven seconds after the host's (its line check is slower) and
    // loses whatever came before. The host's profile must not have used up its block's
    // resends meanwhile.
    b.link.connected = false;
    for (int i = 0; i < 420; ++i) frame(a, b);
    EXPECT_TRUE(a.matching->isSucceeded());
    EXPECT_FALSE(a.matching->isPeerHeard());
    EXPECT_EQ(a.link.starts.size(), 1u) << "the host keeps the link";
    EXPECT_EQ(a.link.ends, 0);
    b.link.connected = true;
    exchangeProfiles();
    EXPECT_EQ(a.link.starts.size(), 1u);
    EXPECT_EQ(b.link.starts.size(), 1u);
    EXPECT_EQ(manager->abortCalls, 0u);
}

TEST_F(MatchingInetPairTest, APeerNeverHeardRestartsTheSearchAfterItsBound)
{
    b.link.connected = false;
    int frames = 0;
    while (a.link.ends == 0 && frames < 5000) {
        a.matching->update();
        ++frames;
    }
    EXPECT_GE(frames, MatchingInet_Win::kFirstContactFrames);
    EXPECT_LE(frames, MatchingInet_Win::kFirstContactFrames + 2);
    EXPECT_TRUE(a.matching->isSearchEnded()) << "a search starts again";
    EXPECT_EQ(manager->abortCalls, 0u);
}

TEST_F(MatchingInetPairTest, AQuietPeerIsStillHeardAndALeaverWaitsForASettledLink)
{
    exchangeProfiles();
    // Nothing to say for two seconds: each side still hears the other often enough.
    int32_t longestSilence = 0;
    for (int i = 0; i < 120; ++i) {
        frame(a, b);
        longestSilence = std::max({longestSilence, a.matching->peerSilentFrames(), b.matching->peerSilentFrames()});
    }
    EXPECT_LE(longestSilence, 16);
    for (int i = 0; i < 40; ++i) frame(a, b);
    EXPECT_TRUE(a.matching->isLinkSettled());
    const uint8_t last[] = {5};
    ASSERT_TRUE(a.matching->sendUserReliable(last, sizeof last));
    EXPECT_FALSE(a.matching->isLinkSettled()) << "unacknowledged";
    int settledAfter = 0;
    for (int i = 1; i < 200 && !settledAfter; ++i) {
        frame(a, b);
        if (a.matching->isLinkSettled() && b.matching->isLinkSettled()) settledAfter = i;
    }
    EXPECT_GE(settledAfter, 30) << "the peer's last block is let come again first";
    EXPECT_LT(settledAfter, 120);
}

// -- Peer messages that do not check out ---------------------------------------------------

TEST_F(MatchingInetPairTest, HostileAndStaleMessagesAreDroppedAndCounted)
{
    exchangeProfiles();
    Received got;
    a.matching->setReceiveCallback(onUserData, &got);
    MatchProfile other{};
    other.rating = 100;
    const struct {
        const char* what;
        int sender;
        std::vector<uint8_t> packet;
    } cases[] = {
        {"user data over the limit", 1, message(0, std::vector<uint8_t>(125, 1))},
        {"pause of another length", 1, message(5, std::vector<uint8_t>(9, 1))},
        {"pause for the host's player", 1, pause(1, 1, 0, 1)},
        {"pause for a player who is not there", 1, pause(3, 1, 0, 1)},
        {"leave with a payload", 1, message(12, {1})},
        {"a second profile", 1, profileMessage(other, 55)},
        {"a kind nobody speaks", 1, message(40, {1, 2})},
        {"from this cabinet's own index", 0, message(0, {1})},
        {"from no player", 5, message(0, {1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t before = a.matching->refusedMessages();
        a.matching->onReceivePacket(c.sender, c.packet.data(), c.packet.size());
        EXPECT_EQ(a.matching->refusedMessages(), before + 1);
    }
    EXPECT_EQ(got.calls, 0);
    EXPECT_EQ(a.matching->pauseRequestCount(), 0);
    EXPECT_EQ(a.matching->matchingState(), MatchingInet_Win::kIdle);
    EXPECT_EQ(a.matching->profileSlot(1).profile.rating, 2000) << "the first profile stays";
    // The peer's own messages still pass.
    const auto own = join(pause(2, 1, 0, 1), message(0, {4}));
    a.matching->onReceivePacket(1, own.data(), own.size());
    EXPECT_EQ(a.matching->pauseRequestCount(), 1);
    EXPECT_EQ(got.calls, 1);
}

TEST_F(MatchingInetPairTest, TheProfileMessageKeepsThreeZeroBytesAfterItsOrderByte)
{
    // What the host puts on the link: {7, 72}, the order byte 1, then three zero bytes before
    // the name; the id at 44 and the rest of the profile at 48.
    std::vector<uint8_t> sent;
    for (int i = 0; i < 20 && sent.empty(); ++i) {
        a.matching->update();
        for (const std::vector<uint8_t>& packet : b.link.queue) {
            const uint8_t head[] = {7, 0, 72, 0, 1};
            const auto at = std::search(packet.begin(), packet.end(), std::begin(head), std::end(head));
            if (at != packet.end() && packet.end() - at >= 76) sent.assign(at, at + 76);
        }
        b.matching->update();
    }
    ASSERT_EQ(sent.size(), 76u) << "the host's profile went out";
    EXPECT_EQ(sent[5], 0);
    EXPECT_EQ(sent[6], 0);
    EXPECT_EQ(sent[7], 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(sent.data() + 8)), u"LOCAL");
    int32_t id = 0;
    std::memcpy(&id, sent.data() + 44, 4);
    EXPECT_EQ(id, 1234);
}

TEST_F(MatchingInetPairTest, APeerIsNotJudgedByTheThreeBytesAfterItsOrderByte)
{
    // Those bytes carry nothing: a peer that fills them is taken like any other, and opens its
    // match. Cabinets of another build were kept apart by the match request already.
    frame(a, b);
    MatchProfile profile{};
    profile.rating = 1800;
    auto bytes = profileMessage(profile, 9);
    bytes[5] = 2;
    bytes[6] = 0xFF;
    bytes[7] = 0x7F;
    a.matching->onReceivePacket(1, bytes.data(), bytes.size());
    EXPECT_TRUE(a.matching->isPeerProfileReceived());
    EXPECT_EQ(a.matching->profileSlot(1).profile.rating, 1800);
    EXPECT_EQ(a.matching->profileSlot(1).playerId, 9);
    for (int i = 0; i < 30; ++i) frame(a, b);
    EXPECT_EQ(manager->abortCalls, 0u);
    EXPECT_TRUE(a.matching->beginMatch(1, 1));
    EXPECT_TRUE(a.matching->isMatchOpen());
}

// Of two linked cabinets the one that searched for a member of the room it owns hosts (the
// room's owner), whichever end the link server made the link's host; with both or neither
// owning a room, the link's host does. Both ends agree on every index: the profile slots, the
// sender of each message and the readiness entry a ready mark lands on. `a` is the link's
// host, `b` its guest; each carries an id of its own.
TEST_F(MatchingInetPairTest, TheCabinetThatOwnsItsRoomHostsWhicheverEndTheLinkMadeHost)
{
    struct Case {
        bool aOwns, bOwns;
        bool aHosts;
    };
    const Case cases[] = {{false, false, true}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "a owns " << c.aOwns << ", b owns " << c.bOwns);
        makeClubPair(c.aOwns, c.bOwns);
        exchangeProfiles();
        MatchingInet_Win& host = c.aHosts ? *a.matching : *b.matching;
        MatchingInet_Win& guest = c.aHosts ? *b.matching : *a.matching;
        const int32_t hostId = c.aHosts ? 501 : 502, guestId = c.aHosts ? 502 : 501;
        EXPECT_TRUE(host.isHost());
        EXPECT_FALSE(guest.isHost());
        EXPECT_EQ(host.getLocalPlayerIndex(), 0);
        EXPECT_EQ(guest.getLocalPlayerIndex(), 1);
        for (MatchingInet_Win* m : {&host, &guest}) {
            EXPECT_EQ(m->profileSlot(0).playerId, hostId);
            EXPECT_EQ(m->profileSlot(1).playerId, guestId);
        }

        Received atHost, atGuest;
        host.setReceiveCallback(onUserData, &atHost);
        guest.setReceiveCallback(onUserData, &atGuest);
        const uint8_t hello[] = {4, 5};
        ASSERT_TRUE(host.sendUserReliable(hello, sizeof hello));
        ASSERT_TRUE(guest.sendUserReliable(hello, sizeof hello));
        // The guest marks itself ready: the host's table shows it on the guest's entry (id 2).
        const uint8_t ready[] = {6, 0, 4, 0, 1, 1, 0, 0};
        ASSERT_TRUE(guest.sendReliable(ready, sizeof ready));
        for (int i = 0; i < 4; ++i) frame(a, b);
        EXPECT_EQ(atHost.sender, 1);
        EXPECT_EQ(atGuest.sender, 0);
        const NetworkSyncManager::Entry* entry = host.readiness().findEntry(host.getPlayerId(1));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ready, 1);
        EXPECT_EQ(host.readiness().findEntry(host.getPlayerId(0))->ready, 0);
        EXPECT_EQ(a.matching->refusedMessages() + b.matching->refusedMessages(), 0u);
    }
}

// The room-owner words (kind 14) in block-channel packets on their way to `c` become `kind`:
// 13, a keep-alive, for a word that was never said (the block keeps its place in the
// channel's sequence), or a kind `c` does not know.
void rewriteRoomOwnerWordsTo(Cabinet& c, uint16_t kind)
{
    auto u16 = [](const std::vector<uint8_t>& p, size_t at) { return uint16_t(p[at] | p[at + 1] << 8); };
    for (std::vector<uint8_t>& p : c.link.queue) {
        if (p.size() < 8 || u16(p, 0) != 0xBEEF || u16(p, 2) != 0xDEAD) continue;
        size_t at = 8 + 4 * size_t(u16(p, 4));
        for (int block = u16(p, 6); block > 0 && at + 8 <= p.size(); --block) {
            const size_t length = u16(p, at + 6);
            // A block is one message here: every send of the matching is one.
            if (length == 5 && at + 12 <= p.size() && u16(p, at + 8) == 14) storeU16Le(p.data() + at + 8, kind);
            at += 8 + length;
        }
    }
}

// A cabinet of an older build meets this one (the version tag of the search is fixed): it
// sends no room-owner word, and one sent to it is a kind it does not know. Whoever owns a
// room, neither end turns the hosting round: both keep the link's indices, so exactly one
// hosts and both hold the profiles in the same slots. The same after a link that fell once
// the newer end had heard a word, before the profile: that word is not taken for the next
// peer's.
TEST_F(MatchingInetPairTest, APeerThatSaysNothingOfItsRoomLeavesTheLinksHostHosting)
{
    struct Case {
        bool olderIsA;
        bool aOwns, bOwns;
    };
    const Case cases[] = {{true, false, true}, {true, true, false}, {true, true, true}, {false, false, true},
                          {false, true, false}, {false, false, false}};
    auto meet = [&](const Case& c) {
        Cabinet& older = c.olderIsA ? a : b;
        Cabinet& newer = c.olderIsA ? b : a;
        for (int i = 0; i < 10 && !(a.matching->isPeerProfileReceived() && b.matching->isPeerProfileReceived()); ++i) {
            rewriteRoomOwnerWordsTo(newer, 13);
            newer.matching->update();
            rewriteRoomOwnerWordsTo(older, 40);
            older.matching->update();
        }
        ASSERT_TRUE(a.matching->isPeerProfileReceived());
        ASSERT_TRUE(b.matching->isPeerProfileReceived());
        EXPECT_TRUE(a.matching->isHost());
        EXPECT_FALSE(b.matching->isHost());
        EXPECT_EQ(a.matching->getLocalPlayerIndex(), 0);
        EXPECT_EQ(b.matching->getLocalPlayerIndex(), 1);
        for (MatchingInet_Win* m : {a.matching.get(), b.matching.get()}) {
            EXPECT_EQ(m->profileSlot(0).playerId, 501);
            EXPECT_EQ(m->profileSlot(1).playerId, 502);
        }
        EXPECT_EQ(newer.matching->refusedMessages(), 0u);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "older end " << (c.olderIsA ? "a" : "b") << ", a owns " << c.aOwns
                                          << ", b owns " << c.bOwns);
        makeClubPair(c.aOwns, c.bOwns);
        meet(c);
    }

    // `b` owns its room and hears `a` say that `a` owns none; the link falls before the
    // profiles came. Next time `a` is an older build.
    makeClubPair(false, true);
    const auto ownerWord = message(14, {0});
    b.matching->onReceivePacket(0, ownerWord.data(), ownerWord.size());
    ASSERT_EQ(b.matching->refusedMessages(), 0u) << "the word is taken";
    a.link.queue.clear();
    b.link.queue.clear();
    a.link.connected = b.link.connected = false;
    a.link.matched = b.link.matched = false;
    frame(a, b);
    ASSERT_TRUE(a.matching->isSearchEnded());
    ASSERT_TRUE(b.matching->isSearchEnded());
    frame(a, b);
    ASSERT_TRUE(a.matching->isSearching());
    ASSERT_TRUE(b.matching->isSearching());
    linkPair(a, b);
    firstUpdatesAs501And502();
    meet({true, false, true});
}

// A league search owns no room, whatever the last club search did.
TEST_F(MatchingInetPairTest, ALeagueSearchOwnsNoRoom)
{
    a.matching->setMatchKind(MatchingInet_Win::kMatchClub);
    a.matching->setRoomOwner(true);
    a.matching->setMatchKind(MatchingInet_Win::kMatchRated);
    EXPECT_FALSE(a.matching->isRoomOwner());
    b.matching->setRoomOwner(true);
    b.matching->setMatchKind(MatchingInet_Win::kMatchClub);
    EXPECT_TRUE(b.matching->isRoomOwner()) << "a club search keeps what it was told";
}

TEST_F(MatchingInetPairTest, TheFixedAnswersAndTheSecondHandler)
{
    MatchingInet_Win& m = *a.matching;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m.getPeerLatency(i), 0);
        EXPECT_EQ(m.getPeerRelation(i), 0);
        EXPECT_EQ(m.getLeagueMode(i), 0);
        EXPECT_EQ(m.toPlayerSlot(i), i);
        EXPECT_EQ(m.fromPlayerSlot(i), i);
    }
    EXPECT_FALSE(m.isStreakFree());
    m.setMemberCount(4);
    m.clearMembers();
    m.onProfileButton(0);
    m.onProfileButtonAlt(1);
    EXPECT_EQ(m.getPlayerCount(), 2) << "no member operation changes the link";
    // The second handler is kept and never called: user data goes to the first only.
    Received first, second;
    m.setReceiveCallback(onUserData, &first);
    m.setSecondCallback(onUserData, &second);
    EXPECT_EQ(m.secondCallbackFunction(), &onUserData);
    frame(a, b);
    const auto data = message(0, {1});
    m.onReceivePacket(1, data.data(), data.size());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    m.setSecondCallback(nullptr, &second);
    EXPECT_EQ(m.secondCallbackFunction(), nullptr);
}

} // namespace
} // namespace matching_inet_test
