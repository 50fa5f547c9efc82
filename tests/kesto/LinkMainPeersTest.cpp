// Two whole links in one process, set up against the stand-in link server with the coturn
// relay: matched, checked and exchanging the game's packets on the direct path and through
// the relay; a lossy direct path that fails the quality check falls back to the relay; a
// peer that goes away is detected; the relay is renewed on time on a stepped clock.

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkMain.h"
#include "kesto/link/LinkMainImpl.h"
#include "kesto/link/LinkTask.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"

#include "support/ClosedPort.h"
#include "support/LinkServerStandIn.h"
#include "support/ShortLinkPauses.h"
#include "support/TurnServerFixture.h"
#include "support/UdpProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace link_main_peers_test {

using namespace ux::kesto;
using support::TurnServerFixture;
using support::UdpProxy;

namespace {

constexpr const char* kGameId = "TBLO";

bool waitFor(const std::function<bool()>& done, int limitMs)
{
    for (int waited = 0; waited < limitMs; waited += 5) {
        if (done())
            return true;
        sysSleepMs(5);
    }
    return done();
}

LinkSetupConfig setupConfig()
{
    LinkSetupConfig config;
    config.serverUri = "127.0.0.1";
    config.gameId = kGameId;
    config.majorVersion = 1;
    config.minorVersion = 0;
    config.locationId = 77;
    config.countryCode = "JPN";
    config.zentikId = "ABCDEFGHIJK";
    config.mainId = "01234567890";
    return config;
}

LinkStartConfig startConfig()
{
    LinkStartConfig config;
    config.minPlayer = 1;
    config.maxPlayer = 1;
    config.worstLatency = 100;
    config.qcInterval = 100;
    config.titleKeys[0] = "arcade";
    return config;
}

// Replace every "127.0.0.1:<from>" entry of a route by "127.0.0.1:<to>".
std::string replaceEntry(std::string route, uint16_t from, uint16_t to)
{
    const std::string old = "127.0.0.1:" + std::to_string(from);
    const std::string now = "127.0.0.1:" + std::to_string(to);
    for (size_t at = route.find(old); at != std::string::npos; at = route.find(old, at + now.size())) {
        const size_t end = at + old.size();
        if (end < route.size() && route[end] >= '0' && route[end] <= '9')
            continue;
        route.replace(at, old.size(), now);
    }
    return route;
}

class LinkMainPeersTest : public ::testing::Test {
protected:
    // A relay of its own for every test: a link that goes away without releasing its
    // allocation (as a peer that leaves does) would otherwise refuse the next test's
    // allocation from the same port.
    void SetUp() override
    {
        relay = std::make_unique<TurnServerFixture>();
        relay->start();
        ASSERT_TRUE(relay->running()) << "the relay is needed: " << relay->failure();
        KestoSettings defaults;
        std::vector<uint8_t> mix, mask;
        ASSERT_TRUE(parseHex(defaults.linkKeyMixHex, mix));
        ASSERT_TRUE(parseHex(defaults.linkKeyMaskHex, mask));
        server = std::make_unique<standin::LinkServerStandIn>(kGameId, mix, mask.at(0));
        ASSERT_TRUE(server->start());
        server->setTurnInfo("127.0.0.1", relay->port(), TurnServerFixture::kUser, TurnServerFixture::kPassword);
        server->setPolling(1);
        settings.linkServerPort = server->port();
        // Ports the system chooses: other programs on this machine may hold the link's ten.
        settings.linkFirstPort = 0;
        // Short NAT probes. The quality runs keep the game's length: what they decide on a
        // lossy line is what these tests check, and a short run decides on too few probes
        // when the machine is loaded.
        settings.linkPauses.stunResendMs = support::shortLinkPauses().stunResendMs;
    }

    void TearDown() override
    {
        sysTimeTestReleaseMonotonic();
        links.clear();
        if (proxy)
            proxy->stop();
        server->stop();
        relay.reset();
    }

    // A link set up and standing by, with no pause before a first try, so that the test
    // does not wait out the set-up's pauses between successful steps. Retries keep their
    // waits: the relay needs a moment after a release before the same address may allocate
    // again.
    LinkMain* standingLink(const LinkReceiveHandler& handler = LinkReceiveHandler{})
    {
        links.push_back(std::make_unique<LinkMain>(settings));
        LinkMain* link = links.back().get();
        link->getImpl()->getContext().retryWaitSeconds[0] = 0;
        EXPECT_EQ(link->setup(setupConfig(), handler), 0);
        return link;
    }

    static bool bothEnded(LinkMain* a, LinkMain* b) { return a->isEnded() && b->isEnded(); }

    // Two links set up: a room's, whose search has polled the link server, and a newcomer's,
    // standing by.
    void roomSearchingBesideANewcomer(LinkMain*& room, LinkMain*& newcomer)
    {
        room = standingLink();
        newcomer = standingLink();
        ASSERT_TRUE(waitFor([&] { return bothEnded(room, newcomer); }, 30000));
        ASSERT_TRUE(waitFor([&] { return room->isServerAvailable(); }, 10000));
        ASSERT_EQ(room->start(startConfig()), 0);
        ASSERT_TRUE(waitFor([&] { return server->pollCount() >= 1; }, 20000)) << describe(room);
    }

    // The newcomer's link stopped once ready in a match, continued, then linked with the room.
    void newcomerStoppedOnceReadyMeetsTheRoomAgain(bool longerThanTheServerKeeps)
    {
        LinkMain* room = nullptr;
        LinkMain* newcomer = nullptr;
        ASSERT_NO_FATAL_FAILURE(roomSearchingBesideANewcomer(room, newcomer));
        ASSERT_EQ(newcomer->start(startConfig()), 0);
        // His ready flag in the match.
        const std::string own = "127.0.0.1:" + std::to_string(port(newcomer)) + ",";
        const auto newcomerReady = [&] {
            for (const auto& match : server->matches())
                for (size_t i = 0; i < match.routes.size(); ++i)
                    if (match.routes[i].rfind(own, 0) == 0 && match.ready[i] != 0)
                        return true;
            return false;
        };
        ASSERT_TRUE(waitFor(
            [&] { return newcomer->getImpl()->getCurrentStateId() == kStateMatchingWaitReady && newcomerReady(); }, 30000))
            << describe(newcomer);

        {
            // Stopped: his link's thread takes no further turn.
            std::lock_guard<std::mutex> stopped(newcomer->getImpl()->turnGateForTest());
            const auto stoppedAt = std::chrono::steady_clock::now();
            ASSERT_EQ(newcomer->getImpl()->getCurrentStateId(), kStateMatchingWaitReady);
            ASSERT_TRUE(waitFor([&] { return room->getImpl()->getCurrentStateId() == kStateMatchingConnectivityCheck; }, 10000))
                << describe(room);
            ASSERT_TRUE(waitFor([&] { return room->getImpl()->getCurrentStateId() == kStateMatchingMatch; }, 30000))
                << describe(room);
            const auto matches = server->matches();
            ASSERT_EQ(matches.size(), 1u);
            EXPECT_EQ(matches[0].ready, (std::vector<uint8_t>{1, 1}));
            EXPECT_FALSE(matches[0].ended);
            // The short stop ends a second after the room's new search began.
            const auto until = longerThanTheServerKeeps ? stoppedAt + server->quietLimit() + std::chrono::seconds(1)
                                                        : std::chrono::steady_clock::now() + std::chrono::seconds(1);
            if (!longerThanTheServerKeeps) {
                ASSERT_LT(until, stoppedAt + server->quietLimit()) << "the short stop outlasts the server's keep";
            }
            std::this_thread::sleep_until(until);
        }

        const auto linkedTogether = [&] {
            if (!room->isConnected() || !newcomer->isConnected())
                return false;
            const LinkContext& a = room->getImpl()->getContext();
            const LinkContext& b = newcomer->getImpl()->getContext();
            std::scoped_lock guard(a.statusLock, b.statusLock);
            return a.matchKeyLength == b.matchKeyLength && std::memcmp(a.matchKey, b.matchKey, sizeof a.matchKey) == 0;
        };
        ASSERT_TRUE(waitFor(linkedTogether, 30000))
            << "matches " << server->matches().size() << "\n" << describe(room) << "\n" << describe(newcomer);
        EXPECT_EQ(server->matches().size(), 2u);
        exchange(room, newcomer, 50);
    }

    // Where a link stands, for failure messages.
    static std::string describe(LinkMain* link)
    {
        LinkContext& context = link->getImpl()->getContext();
        std::lock_guard<std::recursive_mutex> guard(context.statusLock);
        std::string text = "state " + std::to_string(link->getImpl()->getCurrentStateId()) + " relay client " +
                           (context.turn ? context.turn->getStateName() : std::string("none")) + " members " +
                           std::to_string(context.memberCount) + " connected " +
                           std::to_string(context.connectedPeerCount) + " public " + context.publicHost + ":" +
                           context.publicPort + " relayed " + context.relayedHost + ":" + context.relayedPort;
        for (int32_t i = 0; i < context.memberCount; ++i)
            for (const PeerPath& path : context.peers[i].paths)
                text += " path " + path.address->toString() + "/" + std::to_string(path.channelNumber);
        return text;
    }

    static uint16_t port(LinkMain* link) { return link->getImpl()->getContext().localPort; }

    static uint16_t currentChannel(LinkMain* link)
    {
        LinkContext& context = link->getImpl()->getContext();
        std::lock_guard<std::recursive_mutex> guard(context.statusLock);
        return context.peers[0].channelNumber;
    }

    // A proxy between the two links' direct addresses, and the stand-in showing each link
    // the other's direct entry as the proxy's port that faces it.
    void putProxyBetween(LinkMain* a, LinkMain* b, const UdpProxy::Rules& rules)
    {
        proxy = std::make_unique<UdpProxy>(7);
        ASSERT_TRUE(proxy->start(port(a), port(b)));
        proxy->setRules(rules);
        const uint16_t portA = port(a), portB = port(b);
        const uint16_t towardsB = proxy->portFacingA(), towardsA = proxy->portFacingB();
        server->setRouteRewrite([=](size_t member, size_t viewer, const std::string& route) {
            if (member == viewer)
                return route;
            return replaceEntry(replaceEntry(route, portB, towardsB), portA, towardsA);
        });
    }

    // Each link sends `count` numbered payloads of varying size to its peer; each must
    // receive all of the other's, whole and in order. At most a small window of payloads is
    // in flight, as a game sends: a burst of thousands would overflow a socket buffer of the
    // relay or the proxy whenever the machine is busy, and loss of that kind is no fault of
    // the link.
    static void exchange(LinkMain* a, LinkMain* b, uint32_t count)
    {
        constexpr uint32_t kWindow = 32;
        LinkMain* ends[2] = {a, b};
        uint32_t sent = 0;
        uint32_t received[2] = {0, 0};
        std::vector<uint8_t> payload(1023), buffer(1023);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((received[0] < count || received[1] < count) && std::chrono::steady_clock::now() < limit) {
            for (int burst = 0; burst < 8 && sent < count && sent < std::min(received[0], received[1]) + kWindow;
                 ++burst, ++sent) {
                const size_t size = 8 + (sent * 37) % 900;
                for (size_t i = 0; i < size; ++i)
                    payload[i] = uint8_t(sent + i);
                std::memcpy(payload.data(), &sent, 4);
                for (LinkMain* end : ends)
                    ASSERT_EQ(end->sendPacket(0, payload.data(), size), 0);
            }
            for (int side = 0; side < 2; ++side) {
                while (const uint64_t size = ends[side]->getReceivePacketSize(0)) {
                    ASSERT_EQ(ends[side]->receivePacket(0, buffer.data(), buffer.size()), 0);
                    uint32_t index = 0;
                    std::memcpy(&index, buffer.data(), 4);
                    ASSERT_EQ(index, received[side]) << "side " << side << ": lost or out of order";
                    ASSERT_EQ(size, 8 + (index * 37) % 900);
                    for (size_t i = 4; i < size; ++i)
                        ASSERT_EQ(buffer[i], uint8_t(index + i)) << "byte " << i;
                    received[side] += 1;
                }
            }
            sysSleepMs(1);
        }
        EXPECT_EQ(received[0], count);
        EXPECT_EQ(received[1], count);
    }

    // The stand-in's clock, put ahead of the steady clock by a count of the test body's, for
    // as long as the body runs: the server outlives the body, and a link still polling after
    // the body has ended (one that failed half-way) must not read the count then.
    class ServerClockAhead {
    public:
        ServerClockAhead(standin::LinkServerStandIn& server, const std::atomic<int64_t>& aheadMs) : server(server)
        {
            server.setClock([&aheadMs] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(aheadMs.load()); });
        }
        ~ServerClockAhead() { server.setClock(nullptr); }
        ServerClockAhead(const ServerClockAhead&) = delete;
        ServerClockAhead& operator=(const ServerClockAhead&) = delete;

    private:
        standin::LinkServerStandIn& server;
    };

    std::unique_ptr<TurnServerFixture> relay;
    KestoSettings settings;
    std::unique_ptr<standin::LinkServerStandIn> server;
    std::unique_ptr<UdpProxy> proxy;
    std::vector<std::unique_ptr<LinkMain>> links;
};

TEST_F(LinkMainPeersTest, DirectMatchCarriesPacketsInOrderAndNoticesAPeerThatLeft)
{
    LinkMain* a = standingLink();
    LinkMain* b = standingLink();
    // Too early: the link is still setting itself up.
    EXPECT_EQ(a->start(startConfig()), -3);
    EXPECT_EQ(a->setup(setupConfig(), LinkReceiveHandler{}), -3);
    ASSERT_TRUE(waitFor([&] { return bothEnded(a, b); }, 30000));
    ASSERT_TRUE(waitFor([&] { return a->isServerAvailable(); }, 10000));
    EXPECT_NE(port(a), port(b));

    // Standing by, the state-machine thread sleeps until its next timer (the next alive
    // check, minutes away) instead of turning once a millisecond.
    const uint64_t turnsBefore = a->getImpl()->getTurnCount();
    sysSleepMs(400);
    EXPECT_LT(a->getImpl()->getTurnCount() - turnsBefore, 40u);

    LinkStartConfig config = startConfig();
    config.qcFailedCount = 3;
    ASSERT_EQ(a->start(config), 0);
    EXPECT_FALSE(a->isEnded());
    EXPECT_EQ(a->start(config), 1);  // already started
    ASSERT_EQ(b->start(config), 0);
    ASSERT_TRUE(waitFor([&] { return a->isConnected() && b->isConnected(); }, 40000))
        << describe(a) << "\n" << describe(b);
    EXPECT_TRUE(a->isMatched());
    EXPECT_FALSE(a->isHost());
    EXPECT_EQ(currentChannel(a), 0);
    EXPECT_EQ(currentChannel(b), 0);

    // The per-peer bounds: peer 1 does not exist in a match of two.
    uint8_t bytes[1024] = {};
    EXPECT_EQ(a->sendPacket(0, bytes, 1024), -2);
    EXPECT_EQ(a->sendPacket(1, bytes, 4), -2);
    EXPECT_EQ(a->sendPacket(0, nullptr, 4), -2);
    EXPECT_EQ(a->getReceivePacketSize(1), 0u);
    EXPECT_EQ(a->receivePacket(1, bytes, sizeof bytes), -2);
    EXPECT_EQ(a->getPlayerState(1), 0);

    exchange(a, b, 1000);

    // The game's packets leave from sendPacket and reach the receiving queue from the
    // receive thread: they still flow while both state-machine threads are held.
    {
        std::lock_guard<std::mutex> holdA(a->getImpl()->turnGateForTest());
        std::lock_guard<std::mutex> holdB(b->getImpl()->turnGateForTest());
        const uint64_t turnsA = a->getImpl()->getTurnCount(), turnsB = b->getImpl()->getTurnCount();
        exchange(a, b, 64);
        EXPECT_LE(a->getImpl()->getTurnCount(), turnsA + 1);
        EXPECT_LE(b->getImpl()->getTurnCount(), turnsB + 1);
    }

    // A buffer one byte short leaves the payload queued for the next call.
    ASSERT_EQ(a->sendPacket(0, bytes, 1023), 0);
    ASSERT_TRUE(waitFor([&] { return b->getReceivePacketSize(0) == 1023; }, 5000));
    EXPECT_EQ(b->receivePacket(0, bytes, 1022), -2);
    EXPECT_EQ(b->receivePacket(0, bytes, 1023), 0);
    EXPECT_EQ(b->receivePacket(0, bytes, 1023), -1);

    // A game that stops reading keeps at most the queue's limit of a peer's payloads: the
    // oldest go first, and each one dropped is counted.
    {
        using Impl = LinkMain::ImplLink;
        const uint32_t extra = 10;
        const uint64_t droppedBefore = b->getImpl()->getDroppedPayloadCount(0);
        for (uint32_t i = 0; i < Impl::kReceiveQueueLimit + extra; ++i) {
            uint8_t payload[4] = {uint8_t(i), uint8_t(i >> 8), 0x5A, 0xA5};
            ASSERT_EQ(a->sendPacket(0, payload, sizeof payload), 0);
            if (i % 64 == 63) sysSleepMs(5);
        }
        ASSERT_TRUE(waitFor([&] { return b->getImpl()->getDroppedPayloadCount(0) >= droppedBefore + extra; }, 5000));
        size_t queued = 0;
        int first = -1;
        while (b->getReceivePacketSize(0) == 4) {
            uint8_t payload[4] = {};
            ASSERT_EQ(b->receivePacket(0, payload, sizeof payload), 0);
            if (first < 0) first = payload[0] | payload[1] << 8;
            ++queued;
        }
        EXPECT_LE(queued, Impl::kReceiveQueueLimit);
        EXPECT_GE(first, int(extra)) << "the oldest payloads were the ones dropped";
    }

    // B goes away: A's probes go unanswered and it reports the peer disconnected.
    EXPECT_EQ(a->getPlayerState(0), 0);
    links.pop_back();
    ASSERT_TRUE(waitFor([&] { return a->getPlayerState(0) == 1; }, 10000));
    EXPECT_TRUE(a->isConnected());

    ASSERT_EQ(a->end(), 0);
    ASSERT_TRUE(waitFor([&] { return a->isEnded(); }, 10000));
    EXPECT_FALSE(a->isConnected());
    EXPECT_FALSE(a->isMatched());
    EXPECT_EQ(a->getImpl()->getCurrentStateId(), kStateStandby);
}

TEST_F(LinkMainPeersTest, BlockedDirectPathMatchesThroughTheRelayAndRenewsItOnTime)
{
    LinkMain* a = standingLink();
    LinkMain* b = standingLink();
    ASSERT_TRUE(waitFor([&] { return bothEnded(a, b); }, 30000));
    UdpProxy::Rules blocked;
    blocked.blockAtoB = true;
    blocked.blockBtoA = true;
    putProxyBetween(a, b, blocked);

    ASSERT_EQ(a->start(startConfig()), 0);
    ASSERT_EQ(b->start(startConfig()), 0);
    ASSERT_TRUE(waitFor([&] { return a->isConnected() && b->isConnected(); }, 40000))
        << describe(a) << "\n" << describe(b);
    EXPECT_NE(currentChannel(a), 0);
    EXPECT_NE(currentChannel(b), 0);
    EXPECT_GT(proxy->dropped(), 0u);
    exchange(a, b, 1000);

    // Renewal on a stepped clock: nothing 530 s after the allocation; the allocation once
    // more than 540 whole seconds have passed since it, then the channel bindings likewise.
    LinkContext& context = a->getImpl()->getContext();
    sysTimeTestFreezeMonotonic(sysMonotonicUs());
    const int64_t allocated = context.allocationTime;
    const int64_t bound = context.channelBindTime;
    // The renewal timer the thread sleeps towards: the earlier of the two, once 541 whole
    // seconds are reached.
    EXPECT_EQ(a->getImpl()->nextRefreshTicks(linkNowTicks()), std::min(allocated, bound) + 541 * kTicksPerSecond);
    const auto advanceTo = [](int64_t ticks) {
        if (ticks > linkNowTicks())
            sysTimeTestAdvanceMonotonic(uint64_t(ticks - linkNowTicks()) / 10);
    };
    advanceTo(allocated + 530 * kTicksPerSecond);
    const uint64_t turns = a->getImpl()->getTurnCount();
    ASSERT_TRUE(waitFor([&] { return a->getImpl()->getTurnCount() > turns + 20; }, 5000));
    EXPECT_FALSE(a->getImpl()->isAllocationRefreshBusy());
    EXPECT_EQ(context.allocationTime, allocated);
    advanceTo(allocated + 541 * kTicksPerSecond);
    const int64_t renewedAt = linkNowTicks();
    ASSERT_TRUE(waitFor([&] { return context.allocationTime == renewedAt; }, 10000)) << describe(a);
    advanceTo(bound + 541 * kTicksPerSecond);
    ASSERT_TRUE(waitFor([&] { return context.channelBindTime != bound; }, 10000)) << describe(a);
    EXPECT_GT(context.channelBindTime - bound, 540 * kTicksPerSecond);
    EXPECT_FALSE(a->getImpl()->isChannelBindRefreshBusy());
    EXPECT_EQ(a->getImpl()->getCurrentStateId(), kStatePlaying);
    sysTimeTestReleaseMonotonic();
    exchange(a, b, 100);

    // One payload is left unread when the match ends.
    const uint32_t stale = 0xDEAD;
    ASSERT_EQ(a->sendPacket(0, &stale, sizeof stale), 0);
    ASSERT_TRUE(waitFor([&] { return b->getReceivePacketSize(0) == sizeof stale; }, 5000));
    ASSERT_EQ(a->end(), 0);
    ASSERT_EQ(b->end(), 0);
    ASSERT_TRUE(waitFor([&] { return bothEnded(a, b); }, 10000));
    EXPECT_EQ(b->getReceivePacketSize(0), 0u);

    // A second match on the same links: the relay was released and is allocated afresh,
    // and play probes and carries packets again.
    ASSERT_EQ(a->start(startConfig()), 0);
    ASSERT_EQ(b->start(startConfig()), 0);
    ASSERT_TRUE(waitFor([&] { return a->isConnected() && b->isConnected(); }, 40000))
        << describe(a) << "\n" << describe(b);
    EXPECT_EQ(server->matches().size(), 2u);
    // The last match's payload is not handed to the new match's peer.
    EXPECT_EQ(b->getReceivePacketSize(0), 0u);
    exchange(a, b, 100);
}

// A room's link is met by a partner at the partner's first poll, and the partner is never
// heard again: the room's link waits for him to be ready until the link server ends the match,
// then searches again and is linked with the newcomer who searched in the meantime.
TEST_F(LinkMainPeersTest, ARoomWhosePartnerFallsQuietAfterHisFirstPollTakesTheNextNewcomer)
{
    std::atomic<int64_t> aheadMs{0};
    const ServerClockAhead clock(*server, aheadMs);
    LinkMain* room = nullptr;
    LinkMain* newcomer = nullptr;
    ASSERT_NO_FATAL_FAILURE(roomSearchingBesideANewcomer(room, newcomer));

    // The partner: one poll of a search the room's meets, from a machine nothing answers on.
    LinkHttpConfig http;
    http.timeoutSec = 5;
    LinkTitleServerConfig title;
    ASSERT_TRUE(applyLinkKeySettings(settings, title));
    title.serverUri = "127.0.0.1";
    title.serverPort = server->port();
    title.gameId = kGameId;
    title.majorVersion = 1;
    LinkClientConfig client;
    client.zentikId = "PARTNER0001";
    link::Task partner;
    ASSERT_EQ(partner.setLinkParam(http, title, client), 0);
    LinkMatchRequest search;
    search.route = "127.0.0.1:" + std::to_string(closedLoopbackPort()) + ",127.0.0.1:" + std::to_string(closedLoopbackPort());
    search.minPlayer = search.maxPlayer = 1;
    search.titleKeys = startConfig().titleKeys;
    std::string answer;
    ASSERT_EQ(partner.requestMatch(0, 0, link::makeMatchRequestJson(search), &answer), 0);
    uint16_t status[2] = {};
    ASSERT_TRUE(waitFor([&] { partner.update(); return partner.getResult(0, status) != 2; }, 20000));
    LinkMatchResult made;
    ASSERT_EQ(link::parseMatchResult(answer, made), 0);
    ASSERT_EQ(made.status, 1) << answer;

    // The room's link hears of the match and polls ready; the partner stays silent.
    const auto waitingReady = [&] { return room->getImpl()->getCurrentStateId() == kStateMatchingWaitReady; };
    ASSERT_TRUE(waitFor(waitingReady, 20000)) << describe(room);
    const size_t readyPolls = server->pollCount();
    ASSERT_TRUE(waitFor([&] { return server->pollCount() > readyPolls; }, 20000)) << describe(room);
    EXPECT_TRUE(room->isMatched());

    // A newcomer searches while the room's link still waits for the partner.
    ASSERT_EQ(newcomer->start(startConfig()), 0);
    ASSERT_TRUE(waitFor([&] { return newcomer->getImpl()->getCurrentStateId() == kStateMatchingMatch; }, 20000))
        << describe(newcomer);

    // Time enough passes for the partner to be taken to have left.
    aheadMs += std::chrono::duration_cast<std::chrono::milliseconds>(server->quietLimit()).count() + 1000;
    ASSERT_TRUE(waitFor([&] { return room->isConnected() && newcomer->isConnected(); }, 60000))
        << describe(room) << "\n" << describe(newcomer);
    const auto matches = server->matches();
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_TRUE(matches[0].ended);
    EXPECT_FALSE(matches[1].ended);
    exchange(room, newcomer, 50);
}

// A newcomer's link is matched with a room's and checks the line; a second into the check the
// newcomer's process is stopped (here its link's thread is held). The room's checks hear
// nothing more: it gives the match up and searches again. The newcomer, continued after that,
// must not take the answers from before its stop for a line to a room that has moved on: it
// gives its attempt up and its next search meets the room's.
TEST_F(LinkMainPeersTest, ANewcomerStoppedWhileCheckingTheLineMeetsTheRoomsNextSearchOnceContinued)
{
    LinkMain* room = nullptr;
    LinkMain* newcomer = nullptr;
    ASSERT_NO_FATAL_FAILURE(roomSearchingBesideANewcomer(room, newcomer));
    ASSERT_EQ(newcomer->start(startConfig()), 0);

    // The newcomer's check has had answers from the room.
    LinkContext& held = newcomer->getImpl()->getContext();
    const auto* check =
        static_cast<const LinkMainStateMatchingQualityCheck*>(newcomer->getImpl()->getState(kStateMatchingQualityCheck));
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard<std::recursive_mutex> guard(held.statusLock);
            return newcomer->getImpl()->getCurrentStateId() == kStateMatchingQualityCheck && check->getStats(0).received > 0;
        },
        30000))
        << describe(newcomer);

    {
        // Stopped: the newcomer's link thread stands still at its next turn, which takes the
        // status lock, until the room has searched again.
        std::lock_guard<std::recursive_mutex> stopped(held.statusLock);
        ASSERT_TRUE(waitFor([&] { return room->getImpl()->getCurrentStateId() == kStateMatchingMatch; }, 60000))
            << describe(room);
        EXPECT_FALSE(room->isConnected());
    }

    ASSERT_TRUE(waitFor([&] { return server->matches().size() == 2 && room->isConnected() && newcomer->isConnected(); },
                        60000))
        << "matches " << server->matches().size() << "\n" << describe(room) << "\n" << describe(newcomer);
    exchange(room, newcomer, 50);
}

// A newcomer's link is matched with a room's and has polled ready; the room polls ready just
// after, so the link server calls the match ready, and a match all ready is never ended there.
// In between, the newcomer's process is stopped (here its link's thread is held). The room's
// check of the paths hears nothing: it gives the match up and searches again. The newcomer,
// continued, must not go on into the match the server still calls ready and stand linked to
// nobody: he searches anew and meets the room's search well within the room's minute of
// waiting. Stopped for longer than the link server keeps a quiet member, he knows at once
// that the match is gone; stopped for less, the server still calls it ready, and his own
// check of the paths must then hear nothing from a room that has thrown that match away.
TEST_F(LinkMainPeersTest, ANewcomerStoppedOnceReadyLongerThanTheServerKeepsHimSearchesAnewOnceContinued)
{
    newcomerStoppedOnceReadyMeetsTheRoomAgain(true);
}

TEST_F(LinkMainPeersTest, ANewcomerStoppedOnceReadyUntilTheRoomSearchedAgainHearsNothingFromItsOldMatch)
{
    newcomerStoppedOnceReadyMeetsTheRoomAgain(false);
}

TEST_F(LinkMainPeersTest, LossyDirectPathFailsTheQualityCheckAndFallsBackToTheRelay)
{
    LinkMain* a = standingLink();
    LinkMain* b = standingLink();
    ASSERT_TRUE(waitFor([&] { return bothEnded(a, b); }, 30000));
    putProxyBetween(a, b, UdpProxy::Rules{});

    ASSERT_EQ(a->start(startConfig()), 0);
    ASSERT_EQ(b->start(startConfig()), 0);
    // The direct path passes the connectivity check; then it turns lossy.
    const auto checking = [](LinkMain* link) { return link->getImpl()->getCurrentStateId() == kStateMatchingQualityCheck; };
    ASSERT_TRUE(waitFor([&] { return checking(a) && checking(b); }, 40000))
        << describe(a) << "\n" << describe(b) << "\n" << relay->logText().substr(relay->logText().size() > 3000 ? relay->logText().size() - 3000 : 0);
    EXPECT_EQ(currentChannel(a), 0);
    EXPECT_EQ(currentChannel(b), 0);
    UdpProxy::Rules lossy;
    lossy.dropPerMille = 600;
    proxy->setRules(lossy);

    ASSERT_TRUE(waitFor([&] { return a->isConnected() && b->isConnected(); }, 30000));
    EXPECT_NE(currentChannel(a), 0);
    EXPECT_NE(currentChannel(b), 0);
    EXPECT_GT(proxy->dropped(), 0u);
    exchange(a, b, 200);
}

TEST_F(LinkMainPeersTest, AReceiveHandlerTakesThePayloadsInsteadOfTheQueue)
{
    struct Delivered {
        std::mutex lock;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> payloads;
        int tag = 0;
    } delivered;
    LinkReceiveHandler handler;
    handler.userData = &delivered.tag;
    handler.onReceive = [&delivered](uint32_t peer, const uint8_t* data, uint64_t size, void* user) {
        EXPECT_EQ(user, &delivered.tag);
        std::lock_guard<std::mutex> guard(delivered.lock);
        delivered.payloads.emplace_back(peer, std::vector<uint8_t>(data, data + size));
    };
    LinkMain* a = standingLink(handler);
    LinkMain* b = standingLink();
    ASSERT_TRUE(waitFor([&] { return bothEnded(a, b); }, 30000));
    ASSERT_EQ(a->start(startConfig()), 0);
    ASSERT_EQ(b->start(startConfig()), 0);
    ASSERT_TRUE(waitFor([&] { return a->isConnected() && b->isConnected(); }, 40000))
        << describe(a) << "\n" << describe(b);

    for (uint32_t i = 0; i < 100; ++i) {
        uint8_t payload[6] = {uint8_t(i), 1, 2, 3, 4, 5};
        ASSERT_EQ(b->sendPacket(0, payload, sizeof payload), 0);
        if (i % 10 == 9)
            sysSleepMs(2);
    }
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> guard(delivered.lock);
        return delivered.payloads.size() >= 100;
    }, 10000));
    std::lock_guard<std::mutex> guard(delivered.lock);
    ASSERT_EQ(delivered.payloads.size(), 100u);
    for (uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(delivered.payloads[i].first, 0u);
        ASSERT_EQ(delivered.payloads[i].second.size(), 6u);
        EXPECT_EQ(delivered.payloads[i].second[0], uint8_t(i));
    }
    EXPECT_EQ(a->getReceivePacketSize(0), 0u);
}

TEST_F(LinkMainPeersTest, StartChecksEveryFieldBeforeTheLinksState)
{
    LinkMain* link = standingLink();
    struct Case {
        const char* name;
        std::function<void(LinkStartConfig&)> change;
        int result;  // -2 refused; -3 accepted, then refused because the link is still setting up
    };
    const Case cases[] = {
        {"no fewest", [](LinkStartConfig& c) { c.minPlayer = 0; }, -2},
        {"five most", [](LinkStartConfig& c) { c.maxPlayer = 5; }, -2},
        {"fewest above most", [](LinkStartConfig& c) { c.minPlayer = 3, c.maxPlayer = 2; }, -3},
        {"scope 3", [](LinkStartConfig& c) { c.scope = 3; }, -2},
        {"topology 2", [](LinkStartConfig& c) { c.topology = 2; }, -2},
        {"title key of 21", [](LinkStartConfig& c) { c.titleKeys[4] = std::string(21, 'k'); }, -2},
        {"title key of 20", [](LinkStartConfig& c) { c.titleKeys[4] = std::string(20, 'k'); }, -3},
        {"latency 99", [](LinkStartConfig& c) { c.worstLatency = 99; }, -2},
        {"latency 501", [](LinkStartConfig& c) { c.worstLatency = 501; }, -2},
        {"loss 9", [](LinkStartConfig& c) { c.acceptableLossRate = 9; }, -2},
        {"loss 31", [](LinkStartConfig& c) { c.acceptableLossRate = 31; }, -2},
        {"interval 99", [](LinkStartConfig& c) { c.qcInterval = 99; }, -2},
        {"interval 5001", [](LinkStartConfig& c) { c.qcInterval = 5001; }, -2},
        {"failed count 21", [](LinkStartConfig& c) { c.qcFailedCount = 21; }, -2},
        {"scope 2, short address", [](LinkStartConfig& c) { c.scope = 2, c.localIpAddress = "10.0.1"; }, -2},
        {"scope 2, part above 255", [](LinkStartConfig& c) { c.scope = 2, c.localIpAddress = "10.0.1.256"; }, -2},
        {"scope 2, a name", [](LinkStartConfig& c) { c.scope = 2, c.localIpAddress = "cabinet.local"; }, -2},
        {"scope 2, an address", [](LinkStartConfig& c) { c.scope = 2, c.localIpAddress = "10.0.1.255"; }, -3},
        {"scope 2, none", [](LinkStartConfig& c) { c.scope = 2; }, -3},
        {"scope 1, a malformed address", [](LinkStartConfig& c) { c.scope = 1, c.localIpAddress = "x"; }, -3},
        {"list of 11, bad type", [](LinkStartConfig& c) {
             c.accessControl[2].list.assign(11, 1);
             c.accessControl[2].type = 3;
         }, -2},
        {"list of 10", [](LinkStartConfig& c) { c.accessControl[2].list.assign(10, 1); }, -3},
        {"type 0", [](LinkStartConfig& c) { c.accessControl[0].type = 0; }, -2},
        {"type 2", [](LinkStartConfig& c) { c.accessControl[0].type = 2; }, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkStartConfig config = startConfig();
        c.change(config);
        // The set-up states take far longer than this loop; the state test comes last.
        EXPECT_EQ(link->start(config), c.result);
    }
}

} // namespace

} // namespace link_main_peers_test
