// The setup screens' exchange over the link, two cabinets joined by an in-order pipe with a
// delay: synchronisation points passed together whoever comes first, messages kept within
// their screen, user data rounds read once each, a silent peer, a peer of another version,
// and hostile or stale messages.

#include "online/LinkSetupExchange.h"

#include "formats/PeerPacketWriter.h"
#include "online/MatchingInet_Win.h"
#include "online/MatchingMessage.h"
#include "online/NetworkManager.h"
#include "online/PeerSyncLink.h"
#include "platform/ByteReader.h"
#include "runtime/ByteStore.h"
#include "support/ScopedNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

namespace link_setup_exchange_test {

namespace {

// One cabinet's side of the link: its blocks wait in an outbox for the pipe.
class PipeEnd final : public PeerSyncLink {
public:
    explicit PipeEnd(int index) : index(index) {}
    int getPlayerCount() const override { return 2; }
    int getLocalPlayerIndex() const override { return index; }
    bool sendReliable(const uint8_t* data, size_t length) override
    {
        outbox.push_back({0, std::vector<uint8_t>(data, data + length)});
        return true;
    }
    bool isResultQueued() const override { return false; }

    struct Block {
        int age;
        std::vector<uint8_t> bytes;
    };
    int index;
    std::deque<Block> outbox;
};

// Host (index 0) and guest (index 1), each block arriving `delay` frames after it was sent.
struct Pair {
    explicit Pair(int delay = 0) : delay(delay)
    {
        host.attach();
        guest.attach();
    }

    static void deliver(PipeEnd& from, LinkSetupExchange& to, int delay)
    {
        while (!from.outbox.empty() && from.outbox.front().age >= delay) {
            const std::vector<uint8_t> bytes = from.outbox.front().bytes;
            from.outbox.pop_front();
            ByteReader reader(bytes.data(), bytes.size());
            MatchingMessage::View m;
            while (MatchingMessage::next(reader, m)) to.receive(from.index, m.kind, m.payload, m.length);
        }
        for (PipeEnd::Block& b : from.outbox) ++b.age;
    }
    // The exchange's frame: the screens ask whether they may go on, both step, then the pipe
    // moves.
    void frame()
    {
        host.canProceed();
        guest.canProceed();
        host.step();
        guest.step();
        deliver(hostEnd, guest, delay);
        deliver(guestEnd, host, delay);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }

    int delay;
    PipeEnd hostEnd{0}, guestEnd{1};
    LinkSetupExchange host{hostEnd}, guest{guestEnd};
};

// A state message as a peer would write it.
std::vector<uint8_t> stateMessage(uint32_t frame, uint16_t reached, uint8_t id, uint8_t flags, uint16_t epoch, uint8_t first)
{
    std::vector<uint8_t> p(LinkSetupExchange::kStatePayload, 0);
    storeU32Le(p.data(), frame);
    storeU16Le(p.data() + 4, reached);
    p[6] = id;
    p[7] = flags;
    storeU16Le(p.data() + 8, epoch);
    p[12] = first;
    return p;
}

} // namespace

TEST(LinkSetupExchange, SyncPointsPassTogetherWhoeverArrivesFirst)
{
    // Arrival frames of host and guest at each of two points, on a slow and a quick pipe;
    // the second row has the guest arrive long after the host passed nothing.
    struct Case {
        int delay, hostAt, guestAt;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{3, 0, 40}, Case{3, 40, 0}, Case{12, 5, 6}, Case{1, 7, 7}}) {
        SCOPED_TRACE(testing::Message() << c.delay << " " << c.hostAt << " " << c.guestAt);
        Pair pair(c.delay);
        for (uint8_t point : {50, 51}) {
            int passedHost = -1, passedGuest = -1;
            for (int f = 0; f < 400 && (passedHost < 0 || passedGuest < 0); ++f) {
                if (passedHost < 0 && f >= c.hostAt && pair.host.syncPoint(point)) passedHost = f;
                if (passedGuest < 0 && f >= c.guestAt && pair.guest.syncPoint(point)) passedGuest = f;
                pair.frame();
            }
            ASSERT_GE(passedHost, 0) << int(point);
            ASSERT_GE(passedGuest, 0) << int(point);
            // Nobody passes before the other one arrived.
            EXPECT_GE(passedHost, c.guestAt);
            EXPECT_GE(passedGuest, c.hostAt);
            EXPECT_EQ(pair.host.exchangeBuffer()[0], 0) << "the point's byte is cleared once passed";
        }
        EXPECT_EQ(pair.host.syncPointsPassed(), 2);
        EXPECT_EQ(pair.guest.syncPointsPassed(), 2);
        EXPECT_EQ(pair.host.refusedMessages() + pair.guest.refusedMessages(), 0u);
    }
}

TEST(LinkSetupExchange, MessagesAreSeenWithinTheirScreenAndSurviveTheNextPointsWait)
{
    Pair pair(2);
    auto enter = [&](uint8_t point) {
        bool h = false, g = false;
        for (int f = 0; f < 100 && !(h && g); ++f) {
            h = h || pair.host.syncPoint(point);
            g = g || pair.guest.syncPoint(point);
            pair.frame();
        }
        ASSERT_TRUE(h && g);
    };
    enter(50);
    // The host publishes "all done" and at once waits at the leave point: the guest still
    // reads the whole message, not the point's byte.
    uint8_t* own = pair.host.exchangeBuffer();
    std::memset(own, 0, LinkSetupExchange::kMessageBytes);
    own[0] = 49;
    own[1] = 0x02;
    pair.frame();
    EXPECT_FALSE(pair.host.syncPoint(51));
    pair.frames(5);
    const uint8_t* seen = pair.guest.peerBuffer(0);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[0], 49);
    EXPECT_EQ(seen[1], 0x02);
    EXPECT_EQ(pair.guest.peerBuffer(1), nullptr) << "its own slot is no peer";
    // Both pass the leave point and enter the next screen: the last screen's message is gone
    // for the guest until the host writes a new one.
    bool h = false, g = false;
    for (int f = 0; f < 100 && !(h && g); ++f) {
        h = h || pair.host.syncPoint(51);
        g = g || pair.guest.syncPoint(51);
        pair.frame();
    }
    ASSERT_TRUE(h && g);
    enter(2);
    EXPECT_EQ(pair.guest.peerBuffer(0), nullptr);
    own[1] = 0;  // the settings screen: byte 1 kind 0 from the host
    own[2] = 3;
    pair.frames(4);
    seen = pair.guest.peerBuffer(0);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[2], 3);
}

TEST(LinkSetupExchange, UserDataRoundsAreReadOncePerRound)
{
    Pair pair(3);
    std::vector<uint8_t> read;
    int hostWrote = 0;
    for (int f = 0; f < 400 && read.size() < 6; ++f) {
        // The host writes its next packet whenever no round is on its way; the guest reads
        // the host's packet whenever no round is on its way.
        if (!pair.host.exchangePending() && hostWrote < 6) pair.host.outgoing()[0] = static_cast<uint8_t>(10 + hostWrote++);
        if (!pair.guest.exchangePending()) {
            uint8_t packet[16];
            if (pair.guest.received(0, packet, sizeof packet) && packet[0] >= 10) read.push_back(packet[0]);
        }
        pair.frame();
    }
    EXPECT_EQ(read, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(pair.guest.isLinkedGuest());
    EXPECT_FALSE(pair.host.isLinkedGuest());
    uint8_t too[LinkSetupExchange::kOutgoingBytes + 1];
    EXPECT_FALSE(pair.guest.received(0, too, sizeof too));
    // The stage check reads the peer's last round (the host's screen keeps using its data).
    pair.host.outgoing()[0] = 3;
    for (int f = 0; f < 20; ++f) {
        pair.host.exchangePending();
        pair.frame();
    }
    EXPECT_TRUE(pair.guest.peersBeginWith(3));
    EXPECT_FALSE(pair.guest.peersBeginWith(2));
}

TEST(LinkSetupExchange, ASilentPeerHoldsTheScreensAndAnyNewsFreesThem)
{
    Pair pair(1);
    pair.frames(20);
    EXPECT_TRUE(pair.host.canProceed());
    // The guest stops: nothing of it comes any more. Its last state came at most a
    // heartbeat ago.
    int held = 0;
    while (pair.host.canProceed() && held < 1000) {
        pair.host.step();
        ++held;
    }
    EXPECT_GE(held, LinkSetupExchange::kQuietFrames - LinkSetupExchange::kHeartbeatFrames);
    EXPECT_LE(held, LinkSetupExchange::kQuietFrames + 1);
    pair.frames(3);
    EXPECT_TRUE(pair.host.canProceed());
}

// The link goes: with a screen up, the match is aborted once and the screen held (it must not
// go on alone); with none up, or once the next screen starts, the exchange is out of the
// globals and a screen runs without it.
TEST(LinkSetupExchange, ALinkThatGoesAbortsAScreenUpAndLeavesLaterScreensAlone)
{
    NetworkManager_Win manager;
    manager.results = new NetworkResult;
    support::ScopedNetworkManager scoped(&manager);
    {
        Pair pair;
        pair.frames(20);
        ASSERT_EQ(lockstepExchange, &pair.guest);
        pair.guest.detach();
        EXPECT_EQ(lockstepExchange, &pair.guest);
        EXPECT_EQ(pair.guest.exchangeBuffer(), nullptr);
        EXPECT_EQ(manager.abortCalls, 0u) << "not from inside the matching object's step";
        EXPECT_FALSE(pair.guest.canProceed());
        EXPECT_FALSE(pair.guest.canProceed());
        EXPECT_EQ(manager.abortCalls, 1u);
        EXPECT_FALSE(pair.guest.syncPoint(50));
        EXPECT_FALSE(pair.guest.isLinkedGuest());
        // The next screen starts: no exchange any more.
        pair.guest.clearExchangeBuffer();
        EXPECT_EQ(lockstepExchange, nullptr);
        EXPECT_EQ(minnadeLinkUserData, nullptr);
        EXPECT_TRUE(pair.guest.canProceed());
    }
    {
        // No screen asked anything for a while (a match in play): out at once, no abort.
        Pair pair;
        pair.frames(20);
        for (int f = 0; f < 5; ++f) pair.guest.step();
        pair.guest.detach();
        EXPECT_EQ(lockstepExchange, nullptr);
        EXPECT_EQ(manager.abortCalls, 1u);
    }
}

TEST(LinkSetupExchange, APeerOfAnotherVersionIsRefusedWithOneAbort)
{
    NetworkManager_Win manager;
    manager.results = new NetworkResult;
    support::ScopedNetworkManager scoped(&manager);
    PipeEnd end(0);
    LinkSetupExchange exchange(end);
    exchange.attach();
    ASSERT_EQ(lockstepExchange, &exchange);
    uint8_t hello[4] = {};
    storeU16Le(hello, LinkSetupExchange::kVersion + 1);
    exchange.receive(1, LinkSetupExchange::kKindHello, hello, sizeof hello);
    EXPECT_TRUE(exchange.isRefused());
    EXPECT_FALSE(exchange.canProceed()) << "the screens wait for the abort";
    EXPECT_EQ(exchange.exchangeBuffer(), nullptr);
    ASSERT_FALSE(manager.results->empty());
    EXPECT_EQ(manager.results->entries[0].level, NetworkResult::kLevelCutOther);
    // Nothing more of that peer is taken, and no second abort comes.
    const auto state = stateMessage(1, 0, 0, 0, 0, 0);
    exchange.receive(1, LinkSetupExchange::kKindHello, hello, sizeof hello);
    exchange.receive(1, LinkSetupExchange::kKindState, state.data(), state.size());
    EXPECT_EQ(manager.results->writeIndex, 0);
    EXPECT_EQ(exchange.refusedMessages(), 2u);
    EXPECT_FALSE(exchange.syncPoint(50));
}

// Character select packs the joined room's rules exactly when the exchange reports a room
// rule: in a club match of an internet connection, never in a rated one or over the local link.
TEST(LinkSetupExchange, RoomRuleFlagMarksAClubMatchOfTheInternetConnection)
{
    struct Case {
        const char* what;
        bool manager;
        int32_t connection;
        bool open;
        int32_t matchKind;
        uint32_t expected;
    };
    const Case cases[] = {
        {"internet club match", true, NetworkManager::kConnectionInternet, true, MatchingInet_Win::kMatchClub, 1},
        {"internet rated match", true, NetworkManager::kConnectionInternet, true, MatchingInet_Win::kMatchRated, 0},
        {"club kind left over on the local link", true, NetworkManager::kConnectionLocal, true, MatchingInet_Win::kMatchClub, 0},
        {"club kind after the connection closed", true, NetworkManager::kConnectionInternet, false, MatchingInet_Win::kMatchClub, 0},
        {"no network manager", false, NetworkManager::kConnectionInternet, true, MatchingInet_Win::kMatchClub, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkManager_Win manager;
        MatchingInet_Win matching(nullptr);
        matching.setMatchKind(c.matchKind);
        manager.setConnectionKind(c.connection);
        manager.connectionOpen = c.open ? 1 : 0;
        manager.phase = NetworkManager::kPhaseRunning;
        manager.matching = &matching;
        {
            support::ScopedNetworkManager scoped(c.manager ? &manager : nullptr);
            PipeEnd end(0);
            LinkSetupExchange exchange(end);
            exchange.attach();
            EXPECT_EQ(exchange.roomRuleFlag(), c.expected);
        }
        manager.matching = nullptr;
        manager.phase = NetworkManager::kPhaseIdle;
    }
}

TEST(LinkSetupExchange, HostileAndStaleMessagesAreDroppedAndCounted)
{
    struct Hostile {
        const char* what;
        int sender;
        uint16_t kind;
        std::vector<uint8_t> payload;
    };
    std::vector<uint8_t> round2(LinkSetupExchange::kUserDataPayload, 0);
    storeU32Le(round2.data(), 2);
    const std::vector<uint8_t> goodState = stateMessage(5, 0, 0, 1, 0, 77);
    const Hostile cases[] = {
        {"from this cabinet's own index", 0, LinkSetupExchange::kKindState, goodState},
        {"a state one byte short", 1, LinkSetupExchange::kKindState, std::vector<uint8_t>(goodState.begin(), goodState.end() - 1)},
        {"a state one byte long", 1, LinkSetupExchange::kKindState, [&] { auto p = goodState; p.push_back(0); return p; }()},
        {"a frame that does not grow", 1, LinkSetupExchange::kKindState, stateMessage(1, 0, 0, 1, 0, 99)},
        {"two points past this cabinet", 1, LinkSetupExchange::kKindState, stateMessage(9, 3, 50, 1, 0, 99)},
        {"a message from past a point not reached", 1, LinkSetupExchange::kKindState, stateMessage(9, 1, 50, 1, 2, 99)},
        {"unknown flags", 1, LinkSetupExchange::kKindState, stateMessage(9, 0, 0, 0x81, 0, 99)},
        {"a round skipped", 1, LinkSetupExchange::kKindUserData, round2},
        {"a user-data round cut short", 1, LinkSetupExchange::kKindUserData, std::vector<uint8_t>(4, 0)},
        {"a second hello", 1, LinkSetupExchange::kKindHello, {1, 0, 0, 0}},
        {"a kind of no one", 1, 23, {}},
    };
    PipeEnd end(0);
    LinkSetupExchange exchange(end);
    exchange.attach();
    // Before the peer's hello nothing is taken.
    exchange.receive(1, LinkSetupExchange::kKindState, goodState.data(), goodState.size());
    EXPECT_EQ(exchange.refusedMessages(), 1u);
    const uint8_t hello[4] = {LinkSetupExchange::kVersion, 0, 0, 0};
    exchange.receive(1, LinkSetupExchange::kKindHello, hello, sizeof hello);
    ASSERT_TRUE(exchange.peerGreeted());
    exchange.receive(1, LinkSetupExchange::kKindState, goodState.data(), goodState.size());
    ASSERT_NE(exchange.peerBuffer(1), nullptr);
    uint32_t refused = exchange.refusedMessages();
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.what);
        exchange.receive(h.sender, h.kind, h.payload.data(), h.payload.size());
        EXPECT_EQ(exchange.refusedMessages(), ++refused);
        const uint8_t* seen = exchange.peerBuffer(1);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen[0], 77) << "the last good message stands";
        EXPECT_FALSE(exchange.syncPoint(50)) << "no point passed on a hostile word";
        EXPECT_FALSE(exchange.peersBeginWith(0)) << "no round finished";
    }
}

} // namespace link_setup_exchange_test
