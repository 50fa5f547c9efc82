// Two cabinets' exchanges joined by the least matching object: over a local socket pair
// (reliable) they run the start barrier, hand over the seed and carry every input frame; over
// UDP on loopback through a proxy that delays and drops, the input channels (which resend)
// still arrive complete and in order.

#include "support/RecordingNetworkManager.h"
#include "online/LocalMatching.h"

#include "match/NetPlay.h"
#include "platform/SysSocket.h"
#include "online/NetworkWatchdog.h"
#include "runtime/FrameState.h"
#include "support/ProxiedUdpPair.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace local_matching_test {

namespace {

using namespace Nubi::NetPlay;

class SeedHooks : public ExchangeHooks {
public:
    void onSeed(uint32_t s) override { seeds.push_back(s); }
    void onRuleOptions(const uint8_t*) override {}
    void setPlayerFrame(int, uint32_t) override {}
    void syncOperatorFrame(int, uint32_t) override {}
    void requestFieldOver(int) override {}
    bool playerFrame(int, uint32_t*) override { return false; }
    std::vector<uint32_t> seeds;
};

struct Side {
    Side(int socket, int slot)
        : matching(socket, slot, 1 - slot, 0)
    {
        ExchangeConfig config;
        config.playerCount = 2;
        config.localSlot = slot;
        config.slotFlags[2] = config.slotFlags[3] = 0x200;
        config.matching = &matching;
        config.network = &network;
        config.hooks = &hooks;
        exchange = std::make_unique<Exchange>(nullptr, 0, config);
    }
    LocalMatching matching;
    support::RecordingNetworkManager network;
    SeedHooks hooks;
    std::unique_ptr<Exchange> exchange;
};

uint8_t byteOf(int slot, uint32_t frame) { return static_cast<uint8_t>((frame * 11 + slot * 29) % 0xF0); }

// Run both sides until each has read `frames` input frames of the other (or the step budget
// ends); the inputs are pushed at most `lead` frames ahead of what the other side confirmed.
void exchangeInputs(Side& a, Side& b, uint32_t frames, int maxSteps, bool sleepBetween, bool& mismatch,
                    uint32_t& readA, uint32_t& readB)
{
    Side* sides[2] = {&a, &b};
    uint32_t* reads[2] = {&readA, &readB};
    for (int step = 0; step < maxSteps && (readA < frames || readB < frames); ++step) {
        for (int s = 0; s < 2; ++s) {
            Side& side = *sides[s];
            side.matching.update();
            const uint32_t pushed = side.exchange->inputFrame(s);
            const uint32_t confirmedByPeer = side.exchange->inputs().channel(s)->acked[1 - s];
            if (pushed < frames && pushed < confirmedByPeer + 60) side.exchange->pushInputByte(s, byteOf(s, pushed + 1));
            uint8_t v = 0;
            while (side.exchange->readInput(1 - s, &v)) mismatch |= v != byteOf(1 - s, ++*reads[s]);
            side.exchange->update();
        }
        if (sleepBetween) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

TEST(LocalMatching, TwoCabinetsOverASocketPair)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    {
        Side a(fds[0], 0);
        Side b(fds[1], 1);
        ASSERT_TRUE(a.matching.isHost());
        bool doneA = false, doneB = false;
        for (int step = 0; step < 100 && !(doneA && doneB); ++step) {
            a.matching.update();
            b.matching.update();
            if (!doneA) doneA = a.exchange->runStartBarrier();
            if (!doneB) doneB = b.exchange->runStartBarrier();
        }
        ASSERT_TRUE(doneA && doneB);
        ASSERT_TRUE(a.exchange->sendSeed(0x5EED));
        ASSERT_TRUE(b.exchange->sendSeed(0xBAD));  // not the host: refused on the other side
        a.matching.update();
        b.matching.update();
        EXPECT_EQ(b.hooks.seeds, std::vector<uint32_t>{0x5EED});
        EXPECT_TRUE(a.hooks.seeds.empty());
        EXPECT_EQ(a.exchange->dropCount(Exchange::Drop::kNotHost), 1u);

        bool mismatch = false;
        uint32_t readA = 0, readB = 0;
        exchangeInputs(a, b, 600, 5000, false, mismatch, readA, readB);
        EXPECT_FALSE(mismatch);
        EXPECT_EQ(readA, 600u);
        EXPECT_EQ(readB, 600u);

        // A datagram that is not a well-formed block is dropped before the exchange sees it.
        const uint8_t junk[] = {0, 0, 0, 200, 0, 1, 2};
        ASSERT_EQ(sysSocketSendTo(fds[0], junk, sizeof junk, nullptr, 0), 7);
        b.matching.update();
        EXPECT_EQ(b.matching.dropped, 1u);
        EXPECT_EQ(b.exchange->totalDrops(), 0u);
    }
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
}

TEST(LocalMatching, InputsArriveCompleteOverUdpWithDelayAndLoss)
{
    support::ProxiedUdpPair link(11);
    ASSERT_TRUE(link.ok);
    const int fdA = link.fdA, fdB = link.fdB;
    support::UdpProxy& proxy = link.proxy;
    support::UdpProxy::Rules rules;
    rules.delayMs = 3;
    rules.jitterMs = 4;
    rules.dropPerMille = 150;
    proxy.setRules(rules);
    {
        Side a(fdA, 0);
        Side b(fdB, 1);
        bool mismatch = false;
        uint32_t readA = 0, readB = 0;
        exchangeInputs(a, b, 400, 40000, true, mismatch, readA, readB);
        EXPECT_FALSE(mismatch);
        EXPECT_EQ(readA, 400u);
        EXPECT_EQ(readB, 400u);
        EXPECT_GT(proxy.dropped(), 0u);
        EXPECT_EQ(a.exchange->totalDrops() + b.exchange->totalDrops(), 0u);
    }
}

} // namespace

namespace {

struct Collected {
    std::vector<std::vector<uint8_t>> messages;
    static void receive(int, const uint8_t* m, size_t n, void* user)
    {
        static_cast<Collected*>(user)->messages.emplace_back(m, m + n);
    }
};

std::vector<uint8_t> numbered(uint32_t i)
{
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x5A, static_cast<uint8_t>(i * 7)};
}

TEST(LocalMatching, ReliableMessagesArriveOnceAndInOrderOverALossyReorderingLink)
{
    support::ProxiedUdpPair link(23);
    ASSERT_TRUE(link.ok);
    const int fdA = link.fdA, fdB = link.fdB;
    support::UdpProxy& proxy = link.proxy;
    support::UdpProxy::Rules rules;
    rules.delayMs = 1;
    rules.jitterMs = 3;
    rules.dropPerMille = 300;
    proxy.setRules(rules);
    {
        LocalMatching a(fdA, 0, 1, 0);
        LocalMatching b(fdB, 1, 0, 0);
        Collected got;
        b.setReceiveCallback(&Collected::receive, &got);
        constexpr uint32_t kCount = 300;
        uint32_t sent = 0;
        for (int step = 0; step < 20000 && (got.messages.size() < kCount || a.unacknowledged() > 0); ++step) {
            // Alternate the two kinds of sending; a full window refuses and is tried later.
            while (sent < kCount) {
                const std::vector<uint8_t> m = numbered(sent);
                const bool ok = (sent & 1) ? a.sendToAll(m.data(), m.size()) : a.sendToPeer(1, m.data(), m.size());
                if (!ok) break;
                ++sent;
            }
            a.update();
            b.update();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(got.messages.size(), kCount);
        for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(got.messages[i], numbered(i)) << i;
        EXPECT_EQ(a.unacknowledged(), 0);
        EXPECT_GT(a.resent, 0u);
        EXPECT_GT(proxy.dropped(), 0u);
    }
}

// Raw blocks written straight onto the link.
void sendRaw(int fd, std::vector<uint8_t> block) { ASSERT_EQ(sysSocketSendTo(fd, block.data(), static_cast<uint32_t>(block.size()), nullptr, 0), static_cast<int64_t>(block.size())); }

TEST(LocalMatching, BlocksThatDoNotCheckOutAndAcknowledgementsOfUnsentMessagesChangeNothing)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    {
        LocalMatching m(fds[1], 1, 0, 0);
        Collected got;
        m.setReceiveCallback(&Collected::receive, &got);
        const struct {
            const char* name;
            std::vector<uint8_t> block;
        } bad[] = {
            {"shorter than a header", {0, 0, 0}},
            {"unknown path", {3, 0, 0, 1, 0, 9}},
            {"length beyond the datagram", {0, 0, 0, 5, 0, 1, 2}},
            {"length short of the datagram", {1, 0, 0, 1, 0, 1, 2}},
            {"empty message", {0, 0, 0, 0, 0}},
            {"game packet with a sequence", {1, 1, 0, 1, 0, 7}},
            {"acknowledgement with a message", {2, 0, 0, 1, 0, 7}},
        };
        for (const auto& c : bad) sendRaw(fds[0], c.block);
        m.update();
        EXPECT_EQ(m.dropped, std::size(bad));
        EXPECT_TRUE(got.messages.empty());

        // A reliable message out of turn is not delivered (its sender repeats it later);
        // the expected one is, once.
        sendRaw(fds[0], {0, 1, 0, 1, 0, 0x11});
        sendRaw(fds[0], {0, 0, 0, 1, 0, 0x10});
        sendRaw(fds[0], {0, 0, 0, 1, 0, 0x10});
        m.update();
        ASSERT_EQ(got.messages.size(), 1u);
        EXPECT_EQ(got.messages[0], std::vector<uint8_t>{0x10});
        EXPECT_EQ(m.duplicates, 2u);

        // Two messages wait for acknowledgement; an acknowledgement beyond them is ignored,
        // one of the first takes only that one.
        const uint8_t msg[1] = {1};
        ASSERT_TRUE(m.sendToPeer(0, msg, 1));
        ASSERT_TRUE(m.sendToPeer(0, msg, 1));
        EXPECT_FALSE(m.sendToPeer(2, msg, 1));  // not the peer's slot
        EXPECT_EQ(m.unacknowledged(), 2);
        sendRaw(fds[0], {2, 9, 0, 0, 0});
        m.update();
        EXPECT_EQ(m.unacknowledged(), 2);
        sendRaw(fds[0], {2, 1, 0, 0, 0});
        m.update();
        EXPECT_EQ(m.unacknowledged(), 1);
        // The window refuses once it is full, and takes again after an acknowledgement.
        while (m.unacknowledged() < LocalMatching::kWindow) ASSERT_TRUE(m.sendToAll(msg, 1));
        EXPECT_FALSE(m.sendToAll(msg, 1));
        sendRaw(fds[0], {2, 3, 0, 0, 0});
        m.update();
        EXPECT_TRUE(m.sendToAll(msg, 1));
    }
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
}

} // namespace

// [SECTION] A silent peer, a quiet link, and leaving

namespace {

// Two matching objects joined by a local socket pair (no loss), closed with the test.
struct QuietPair {
    QuietPair()
    {
        ok = sysDatagramPairCreate(fds);
        a = std::make_unique<LocalMatching>(fds[0], 0, 1, 0);
        b = std::make_unique<LocalMatching>(fds[1], 1, 0, 0);
    }
    ~QuietPair()
    {
        a.reset();
        b.reset();
        if (ok) {
            sysSocketClose(fds[0]);
            sysSocketClose(fds[1]);
        }
    }
    int fds[2] = {-1, -1};
    bool ok = false;
    std::unique_ptr<LocalMatching> a, b;
};

// An internet match's network manager, running, whose matching object is `m`; the frame
// loop's watchdog starts from zero.
void watchInternetLink(support::RecordingNetworkManager& network, BaseMatching& m)
{
    network.phase = NetworkManager::kPhaseRunning;
    network.connectionOpen = 1;
    network.connectionKind = NetworkManager::kConnectionInternet;
    network.matching = &m;
    netWatchdogFrames = 0;
}

// Where nothing else travels (menus, barriers, between games) a peer that is still there is
// heard every few updates, so the watchdog never ends a quiet match; once the peer stops,
// the count runs from the last block it sent and ends the match on the 600th silent frame
// (10 s at 60 frames a second).
TEST(LocalMatchingSilence, AQuietLinkStaysReadyAndASilentPeerEndsTheMatchWithinTenSeconds)
{
    QuietPair pair;
    ASSERT_TRUE(pair.ok);
    support::RecordingNetworkManager network;
    watchInternetLink(network, *pair.a);
    int silentRun = 0, longestRun = 0, readyUpdates = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        pair.a->update();
        pair.b->update();
        frameNetworkWatchdog(network);
        if (pair.a->isSyncFrameReady()) {
            ++readyUpdates;
            silentRun = 0;
        } else {
            longestRun = std::max(longestRun, ++silentRun);
        }
    }
    EXPECT_EQ(network.abortCalls, 0u);
    // Heard at least once every keep-alive period, and not on every update (the answer
    // follows what comes in).
    EXPECT_LE(longestRun, static_cast<int>(LocalMatching::kKeepAliveUpdates));
    EXPECT_GT(longestRun, 0);
    EXPECT_GE(readyUpdates, 3000 / static_cast<int>(LocalMatching::kKeepAliveUpdates) - 1);

    // The peer vanishes: only this side goes on.
    int frames = 0;
    while (network.abortCalls == 0 && frames < 2000) {
        pair.a->update();
        frameNetworkWatchdog(network);
        ++frames;
    }
    EXPECT_EQ(network.abortCalls, 1u);
    EXPECT_LE(frames, static_cast<int>(kNetWatchdogLimitInternet) + 1);
    EXPECT_GE(frames, static_cast<int>(kNetWatchdogLimitInternet - LocalMatching::kKeepAliveUpdates));
    netWatchdogFrames = 0;
}

// A cabinet waiting at a start barrier for a peer that never answers (its socket is there,
// nobody reads or writes it) is ended by the watchdog on the 600th frame of the wait: the
// count runs while the barrier waits, not only while players step.
TEST(LocalMatchingSilence, ABarrierWaitingOnAVanishedPeerEndsThroughTheWatchdog)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    {
        Side side(fds[0], 0);
        watchInternetLink(side.network, side.matching);
        int frames = 0;
        bool passed = false;
        while (side.network.abortCalls == 0 && frames < 2000) {
            side.matching.update();
            frameNetworkWatchdog(side.network);
            passed = side.exchange->runStartBarrier() || passed;
            side.exchange->update();
            ++frames;
        }
        EXPECT_FALSE(passed);
        EXPECT_EQ(side.network.abortCalls, 1u);
        EXPECT_EQ(frames, static_cast<int>(kNetWatchdogLimitInternet));
    }
    netWatchdogFrames = 0;
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
}

// A cabinet that leaves asks the link whether it is settled: its reliable message stays
// unsettled until the peer has taken it in, and the link is settled only once the peer has
// stopped sending its own message again (its acknowledgement came).
TEST(LocalMatchingSilence, TheLinkSettlesOnlyWhenBothSidesHaveTheirAcknowledgements)
{
    QuietPair pair;
    ASSERT_TRUE(pair.ok);
    const uint8_t confirm[4] = {0x03, 1, 2, 3};
    EXPECT_TRUE(pair.a->isLinkSettled());
    ASSERT_TRUE(pair.a->sendToPeer(1, confirm, sizeof confirm));
    EXPECT_FALSE(pair.a->isLinkSettled());
    // Sent again and again, but nobody on the other side takes it in.
    for (int i = 0; i < 100; ++i) pair.a->update();
    EXPECT_FALSE(pair.a->isLinkSettled());
    pair.b->update();  // takes it in and acknowledges
    pair.a->update();
    EXPECT_EQ(pair.a->unacknowledged(), 0);
    EXPECT_TRUE(pair.a->isLinkSettled());

    // Now B's own confirm, whose acknowledgements are lost: A leaves only after B has
    // stopped sending it again, which B does once an acknowledgement gets through.
    ASSERT_TRUE(pair.b->sendToPeer(0, confirm, sizeof confirm));
    pair.a->update();  // takes it in; its acknowledgement is lost below
    EXPECT_FALSE(pair.a->isLinkSettled());
    uint8_t lost[64];
    while (recv(pair.fds[1], lost, sizeof lost, MSG_DONTWAIT) > 0) {
    }
    // B sends it again every few updates; A stays unsettled while the copies come.
    for (uint32_t i = 0; i < 3 * LocalMatching::kSettleUpdates; ++i) {
        pair.b->update();
        pair.a->update();
        if (pair.b->unacknowledged() > 0) { EXPECT_FALSE(pair.a->isLinkSettled()) << i; }
    }
    EXPECT_EQ(pair.b->unacknowledged(), 0);
    EXPECT_TRUE(pair.a->isLinkSettled());
    EXPECT_TRUE(pair.b->isLinkSettled());
}

} // namespace

} // namespace local_matching_test
