// The in-match exchange: ownership, the checks on everything received, the frame-ordered
// queues, the send ring, the start barrier, halt proposals and the input channels between
// two cabinets.

#include "match/NetPlay.h"

#include "online/NetworkManager.h"
#include "platform/SysTime.h"
#include "support/RecordingNetworkManager.h"
#include "support/NetPlayLoop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

namespace net_play_exchange_test {

namespace {

using namespace Nubi::NetPlay;
using support::LoopMatching;

class RecordingHooks : public ExchangeHooks {
public:
    void onSeed(uint32_t s) override { seeds.push_back(s); }
    void onRuleOptions(const uint8_t record[12]) override { rules.emplace_back(record, record + 12); }
    void setPlayerFrame(int slot, uint32_t frame) override { frames.push_back({slot, frame}); }
    void syncOperatorFrame(int slot, uint32_t frame) override { operatorFrames.push_back({slot, frame}); }
    void requestFieldOver(int slot) override { overs.push_back(slot); }
    bool playerFrame(int slot, uint32_t* frame) override
    {
        *frame = 100u + static_cast<uint32_t>(slot);
        return true;
    }

    std::vector<uint32_t> seeds;
    std::vector<std::vector<uint8_t>> rules;
    std::vector<std::pair<int, uint32_t>> frames;
    std::vector<std::pair<int, uint32_t>> operatorFrames;
    std::vector<int> overs;
};

constexpr uint16_t kComputer = 0x08;
constexpr uint16_t kEmpty = 0x200;

struct Cabinet {
    Cabinet(int slot, int players, const uint16_t flags[4], int machines = 2)
    {
        matching.own = slot;
        matching.machines = machines;
        ExchangeConfig config;
        config.playerCount = players;
        config.localSlot = slot;
        for (int i = 0; i < 4; ++i) config.slotFlags[i] = flags[i];
        config.matching = &matching;
        config.network = &network;
        config.hooks = &hooks;
        exchange = std::make_unique<Exchange>(nullptr, 0, config);
    }

    LoopMatching matching;
    support::RecordingNetworkManager network;
    RecordingHooks hooks;
    std::unique_ptr<Exchange> exchange;
};

std::vector<uint8_t> bytesOf(const Message& m) { return {m.bytes, m.bytes + m.length}; }

const uint16_t kTwoHumans[4] = {0, 0, kEmpty, kEmpty};

TEST(NetPlayExchange, OwnerTableSharesComputersOverHumansInTurn)
{
    struct Case {
        const char* name;
        uint16_t flags[4];
        int players;
        int owners[4];
    };
    const Case cases[] = {
        {"two humans, two computers", {0, 0, kComputer, kComputer}, 4, {0, 1, 0, 1}},
        {"one human, three computers", {kComputer, 0, kComputer, kComputer}, 4, {1, 1, 1, 1}},
        {"human, empty, computer", {0, kEmpty, kComputer, 0}, 4, {0, -1, 0, 3}},
        {"two humans", {0, 0, 0, 0}, 2, {0, 1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cabinet cab(0, c.players, c.flags);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(cab.exchange->owner(s), c.owners[s]) << s;
    }
    const uint16_t mixed[4] = {0, kEmpty, kComputer, 0};
    Cabinet cab(0, 4, mixed);
    EXPECT_EQ(cab.exchange->isOwnedLocally(1), Exchange::kSlotEmpty);
    EXPECT_EQ(cab.exchange->isOwnedLocally(2), 1);
    EXPECT_EQ(cab.exchange->isOwnedLocally(3), 0);
    EXPECT_EQ(cab.exchange->localMask(), 0b0101);
}

TEST(NetPlayExchange, OnlyOneExchangeIsNamedAndItIsForgottenWithItsDestruction)
{
    {
        Cabinet cab(0, 2, kTwoHumans);
        EXPECT_EQ(exchangeInstance(), cab.exchange.get());
        EXPECT_EQ(messageExchange(), cab.exchange.get());
        EXPECT_NE(cab.matching.callback, nullptr);
    }
    EXPECT_EQ(exchangeInstance(), nullptr);
    EXPECT_EQ(messageExchange(), nullptr);
}

TEST(NetPlayExchange, ReceivedMessagesThatFailAChecksAreDropped)
{
    const uint16_t flags[4] = {0, 0, kComputer, kComputer};  // slot 1's machine owns slots 1 and 3
    struct Case {
        const char* name;
        int connection;
        std::vector<uint8_t> bytes;
        Exchange::Drop why;  // kCount: accepted
    };
    std::vector<uint8_t> longEnd = bytesOf(buildPlayerEnd(1, 9, false, true));
    longEnd.push_back(0);
    const Case cases[] = {
        {"own slot's end from its owner", 1, bytesOf(buildPlayerEnd(1, 9, false, true)), Exchange::Drop::kCount},
        {"shared computer's end from its owner", 1, bytesOf(buildPlayerEnd(3, 9, false, true)), Exchange::Drop::kCount},
        {"end of a slot the peer does not own", 1, bytesOf(buildPlayerEnd(0, 9, false, true)), Exchange::Drop::kNotOwner},
        {"end of the computer owned here", 1, bytesOf(buildPlayerEnd(2, 9, false, true)), Exchange::Drop::kNotOwner},
        {"sender beyond the player count", 1, bytesOf(buildPlayerEnd(6, 9, false, true)), Exchange::Drop::kSender},
        {"length that does not fit", 1, longEnd, Exchange::Drop::kDecode},
        {"connection of a computer slot", 3, bytesOf(buildPlayerEnd(3, 9, false, true)), Exchange::Drop::kNotOwner},
        {"connection of the local slot", 0, bytesOf(buildPlayerEnd(1, 9, false, true)), Exchange::Drop::kNotOwner},
        {"connection out of range", 77, bytesOf(buildPlayerEnd(1, 9, false, true)), Exchange::Drop::kNotOwner},
        {"negative connection", -1, bytesOf(buildPlayerEnd(1, 9, false, true)), Exchange::Drop::kNotOwner},
        {"handicap for a slot outside", 1, bytesOf(buildHandicapMenu(1, 1, 2, 0x80, 200, 0)), Exchange::Drop::kBadTarget},
        {"seed from a machine that does not lead", 1, bytesOf(buildSeed(5)), Exchange::Drop::kNotHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cabinet cab(0, 4, flags);
        cab.matching.deliver(c.connection, c.bytes);
        if (c.why == Exchange::Drop::kCount) {
            EXPECT_EQ(cab.exchange->totalDrops(), 0u);
        } else {
            EXPECT_EQ(cab.exchange->dropCount(c.why), 1u);
            EXPECT_EQ(cab.exchange->totalDrops(), 1u);
            for (int s = 0; s < 4; ++s) EXPECT_EQ(cab.exchange->queueA(s).count, 0);
            EXPECT_TRUE(cab.hooks.seeds.empty());
        }
    }
}

TEST(NetPlayExchange, SeedAndRuleOptionsComeOnlyFromTheHostDuringTheHandshake)
{
    Cabinet cab(1, 2, kTwoHumans);
    cab.matching.host = 0;
    const uint16_t options[5] = {1, 2, 3, 4, 5};
    cab.matching.deliver(0, bytesOf(buildSeed(0xCAFEF00D)));
    cab.matching.deliver(0, bytesOf(buildRuleOptions(options, 9, 30)));
    ASSERT_EQ(cab.hooks.seeds, std::vector<uint32_t>{0xCAFEF00D});
    ASSERT_EQ(cab.hooks.rules.size(), 1u);
    EXPECT_EQ(cab.hooks.rules[0][0], 0);
    EXPECT_EQ(cab.hooks.rules[0][1], 9);
    EXPECT_EQ(cab.hooks.rules[0][2], 1);
    EXPECT_EQ(cab.hooks.rules[0][10], 5);

    cab.exchange->closeHandshake();
    cab.matching.deliver(0, bytesOf(buildSeed(1)));
    cab.matching.deliver(0, bytesOf(buildRuleOptions(options, 10, 30)));
    EXPECT_EQ(cab.hooks.seeds.size(), 1u);
    EXPECT_EQ(cab.exchange->dropCount(Exchange::Drop::kHandshakeOver), 2u);
    cab.exchange->reset();
    cab.matching.deliver(0, bytesOf(buildSeed(2)));
    EXPECT_EQ(cab.hooks.seeds.size(), 2u);
}

TEST(NetPlayExchange, QueuesKeepFrameOrderAndWrap)
{
    Exchange::Queue q;
    auto push = [&](uint32_t frame, uint8_t tag) {
        Message m = buildPlayerEnd(0, frame, false, false);
        m.bytes[6] = tag;
        return q.push(m.bytes, 8);
    };
    auto take = [&]() {
        const uint8_t tag = q.at(0)[6];
        q.head = (q.head + 1) % Exchange::kQueueEntries;
        --q.count;
        return tag;
    };
    // Move the head near the end so the inserts cross the wrap.
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(push(1, 0));
        take();
    }
    ASSERT_TRUE(push(5, 1));
    ASSERT_TRUE(push(3, 2));  // earlier: goes before frame 5
    ASSERT_TRUE(push(5, 3));  // equal: goes after the other frame 5
    ASSERT_TRUE(push(4, 5));
    const uint8_t expected[] = {2, 5, 1, 3};
    for (uint8_t e : expected) EXPECT_EQ(take(), e);
    // A frameless message stops the scan: it goes in front, and so does a later message
    // while the frameless one leads.
    ASSERT_TRUE(push(7, 6));
    ASSERT_TRUE(push(0, 4));
    ASSERT_TRUE(push(2, 7));
    const uint8_t framelessFirst[] = {7, 4, 6};
    for (uint8_t e : framelessFirst) EXPECT_EQ(take(), e);

    for (int i = 0; i < Exchange::kQueueEntries; ++i) ASSERT_TRUE(push(static_cast<uint32_t>(100 - i), static_cast<uint8_t>(i)));
    EXPECT_FALSE(push(1, 99));
    EXPECT_EQ(q.count, Exchange::kQueueEntries);
    for (int i = Exchange::kQueueEntries - 1; i >= 0; --i) EXPECT_EQ(take(), i);
}

TEST(NetPlayExchange, AFullReceiveQueueAbortsTheMatchOnce)
{
    Cabinet cab(0, 2, kTwoHumans);
    for (int i = 0; i < 20; ++i) cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 10u + i, 0x11, 0x80, 1, 0)));
    EXPECT_EQ(cab.exchange->queueB(1).count, Exchange::kQueueEntries);
    EXPECT_TRUE(cab.exchange->hasAborted());
    EXPECT_EQ(cab.network.abortCalls, 1u);
}

TEST(NetPlayExchange, APeerRepeatingItsPlayersEndIsCountedAndTheMatchGoesOn)
{
    Cabinet cab(0, 2, kTwoHumans);
    // Twenty of each kind, at other frames each time: one of each kind waits.
    const struct {
        bool inputEnded, over;
    } kinds[] = {{false, false}, {true, false}, {false, true}};
    for (int i = 0; i < 20; ++i)
        for (const auto& k : kinds) cab.matching.deliver(1, bytesOf(buildPlayerEnd(1, 40u + i, k.inputEnded, k.over)));
    EXPECT_EQ(cab.exchange->queueA(1).count, 3);
    EXPECT_EQ(cab.exchange->dropCount(Exchange::Drop::kDuplicate), 57u);
    EXPECT_FALSE(cab.exchange->hasAborted());
    EXPECT_EQ(cab.network.abortCalls, 0u);
    // The first of each kind is the one played; once taken, the next of its kind is new.
    EXPECT_TRUE(cab.exchange->applyPlayerEnd(1, false));
    ASSERT_EQ(cab.hooks.frames.size(), 1u);
    EXPECT_EQ(cab.hooks.frames[0], std::make_pair(1, 40u));
    cab.matching.deliver(1, bytesOf(buildPlayerEnd(1, 90, false, false)));
    EXPECT_EQ(cab.exchange->queueA(1).count, 3);
    EXPECT_EQ(cab.exchange->dropCount(Exchange::Drop::kDuplicate), 57u);
}

TEST(NetPlayExchange, PlayerEndsAreAppliedOnTheFramesTheOwnerReported)
{
    Cabinet cab(0, 2, kTwoHumans);
    cab.matching.deliver(1, bytesOf(buildPlayerEnd(1, 40, false, false)));  // lost, no over request
    EXPECT_FALSE(cab.exchange->applyPlayerEnd(1, true));                     // only over: waits
    cab.exchange->processPlayerMessages(1);
    EXPECT_TRUE(cab.hooks.frames.empty());
    EXPECT_TRUE(cab.exchange->applyPlayerEnd(1, false));
    ASSERT_EQ(cab.hooks.frames.size(), 1u);
    EXPECT_EQ(cab.hooks.frames[0], std::make_pair(1, 40u));
    EXPECT_TRUE(cab.hooks.overs.empty());

    cab.matching.deliver(1, bytesOf(buildPlayerEnd(1, 60, true, false)));   // input ended
    cab.matching.deliver(1, bytesOf(buildPlayerEnd(1, 61, false, true)));   // then over request
    EXPECT_FALSE(cab.exchange->hasSentEnd(1));
    EXPECT_FALSE(cab.exchange->ownerEndFrame(1, nullptr));
    cab.exchange->processPlayerMessages(1);
    EXPECT_TRUE(cab.exchange->hasSentEnd(1));
    uint32_t end = 0;
    ASSERT_TRUE(cab.exchange->ownerEndFrame(1, &end));
    EXPECT_EQ(end, 60u);
    ASSERT_EQ(cab.hooks.operatorFrames.size(), 1u);
    EXPECT_EQ(cab.hooks.operatorFrames[0], std::make_pair(1, 60u));
    // The copy does not jump to the end frame: it plays the owner's bytes up to it. Only the
    // over request set a frame.
    ASSERT_EQ(cab.hooks.frames.size(), 2u);
    EXPECT_EQ(cab.hooks.frames[1], std::make_pair(1, 61u));
    EXPECT_EQ(cab.hooks.overs, std::vector<int>{1});
    EXPECT_EQ(cab.exchange->queueA(1).count, 0);

    // The local slot's own messages are never processed here, nor is its end frame kept.
    cab.exchange->processPlayerMessages(0);
    EXPECT_EQ(cab.hooks.frames.size(), 2u);
    EXPECT_FALSE(cab.exchange->ownerEndFrame(0, nullptr));
    // A new game forgets the end.
    cab.exchange->resetInputs();
    EXPECT_FALSE(cab.exchange->ownerEndFrame(1, nullptr));
}

TEST(NetPlayExchange, SendRingTakesAllCopiesOrNoneAndSendsFourAFrame)
{
    const uint16_t threeHumans[4] = {0, 0, 0, kEmpty};
    Cabinet cab(0, 3, threeHumans, 3);
    ASSERT_EQ(cab.exchange->countedPeers(), 0b110);
    cab.matching.acceptReliable = false;
    const Message m = buildMenuCommand(0, 1, 2, true, false);
    for (int i = 0; i < 31; ++i) ASSERT_TRUE(cab.exchange->sendToPeers(m));
    ASSERT_EQ(cab.exchange->ringCount(), 62);
    // Room for one more copy, not for two.
    cab.exchange->update();
    EXPECT_EQ(cab.exchange->ringCount(), 62);  // refused tries keep the entry
    Message one = buildHaltFrame(0, 5);
    ASSERT_TRUE(cab.exchange->sendToPeers(one));
    EXPECT_EQ(cab.exchange->ringCount(), 64);
    EXPECT_FALSE(cab.exchange->sendToPeers(one));
    EXPECT_EQ(cab.exchange->ringCount(), 64);

    cab.matching.acceptReliable = true;
    cab.exchange->update();
    EXPECT_EQ(cab.matching.peerSends, 4);
    EXPECT_EQ(cab.exchange->ringCount(), 60);
    ASSERT_GE(cab.matching.sent.size(), 2u);
    EXPECT_EQ(cab.matching.sent[0].destination, 1);
    EXPECT_EQ(cab.matching.sent[1].destination, 2);
}

TEST(NetPlayExchange, StartBarrierCompletesOnBothSidesAndCountsAnEarlyPeer)
{
    Cabinet a(0, 2, kTwoHumans);
    Cabinet b(1, 2, kTwoHumans);
    support::pairLoop(a.matching, b.matching);
    for (int barrierRound = 1; barrierRound <= 3; ++barrierRound) {
        bool doneA = false, doneB = false;
        // B runs ahead by a few steps, so its ready message often arrives before A starts.
        for (int i = 0; i < 3; ++i) {
            doneB = b.exchange->runStartBarrier() || doneB;
            b.matching.pump();
        }
        for (int step = 0; step < 50 && !(doneA && doneB); ++step) {
            doneA = a.exchange->runStartBarrier() || doneA;
            a.matching.pump();
            if (!doneB) doneB = b.exchange->runStartBarrier();
            b.matching.pump();
        }
        EXPECT_TRUE(doneA);
        EXPECT_TRUE(doneB);
        EXPECT_EQ(a.exchange->barrierNumber(), barrierRound);
        EXPECT_EQ(b.exchange->barrierNumber(), barrierRound);
    }
}

TEST(NetPlayExchange, StartBarrierSendsAgainAfter239WaitingSteps)
{
    Cabinet cab(0, 2, kTwoHumans);
    EXPECT_FALSE(cab.exchange->runStartBarrier());  // state 0 -> 1, sent
    EXPECT_EQ(cab.exchange->barrierState(), 2);
    EXPECT_EQ(cab.matching.sent.size(), 1u);
    for (int i = 0; i < 239; ++i) cab.exchange->runStartBarrier();
    EXPECT_EQ(cab.exchange->barrierState(), 2);
    cab.exchange->runStartBarrier();
    EXPECT_EQ(cab.exchange->barrierState(), 1);
    cab.exchange->runStartBarrier();
    EXPECT_EQ(cab.matching.sent.size(), 2u);
    // A failed direct send leaves the barrier where it was.
    cab.matching.acceptReliable = false;
    for (int i = 0; i < 240; ++i) cab.exchange->runStartBarrier();
    EXPECT_EQ(cab.exchange->barrierState(), 1);
}

// The monotonic clock held still for a test, moved only by hand.
struct FrozenClock {
    FrozenClock() { sysTimeTestFreezeMonotonic(7'000'000'000ull); }
    ~FrozenClock() { sysTimeTestReleaseMonotonic(); }
    void advanceMs(uint64_t ms) { sysTimeTestAdvanceMonotonic(ms * 1000); }
};

// A barrier whose peer never comes ends the match once, through the network manager, when
// 30 s of real time have passed since this machine entered it (not after a count of calls).
TEST(NetPlayExchange, AStartBarrierWaitingPastItsRealTimeLimitAbortsOnce)
{
    FrozenClock clock;
    Cabinet cab(0, 2, kTwoHumans);
    // Many calls in no time: no limit is reached by calling often.
    for (int i = 0; i < 5000; ++i) EXPECT_FALSE(cab.exchange->runStartBarrier());
    EXPECT_EQ(cab.network.abortCalls, 0u);
    clock.advanceMs(29'999);
    EXPECT_FALSE(cab.exchange->runStartBarrier());
    EXPECT_EQ(cab.network.abortCalls, 0u);
    EXPECT_FALSE(cab.exchange->hasAborted());
    clock.advanceMs(1);
    EXPECT_FALSE(cab.exchange->runStartBarrier());
    EXPECT_EQ(cab.network.abortCalls, 1u);
    EXPECT_TRUE(cab.exchange->hasAborted());
    clock.advanceMs(60'000);
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(cab.exchange->runStartBarrier());
    EXPECT_EQ(cab.network.abortCalls, 1u);
}

// Each barrier's limit counts from its own start: a match of many barriers, each met in
// time, never aborts however long it lasts.
TEST(NetPlayExchange, EachStartBarrierHasItsOwnRealTimeLimit)
{
    FrozenClock clock;
    Cabinet a(0, 2, kTwoHumans);
    Cabinet b(1, 2, kTwoHumans);
    support::pairLoop(a.matching, b.matching);
    for (int round = 1; round <= 4; ++round) {
        // A waits 25 s for B (a long game on B's side), then they meet.
        EXPECT_FALSE(a.exchange->runStartBarrier());
        a.matching.pump();
        clock.advanceMs(25'000);
        bool doneA = false, doneB = false;
        for (int step = 0; step < 50 && !(doneA && doneB); ++step) {
            if (!doneA) doneA = a.exchange->runStartBarrier();
            a.matching.pump();
            if (!doneB) doneB = b.exchange->runStartBarrier();
            b.matching.pump();
        }
        EXPECT_TRUE(doneA && doneB) << round;
    }
    EXPECT_EQ(a.network.abortCalls + b.network.abortCalls, 0u);
}

TEST(NetPlayExchange, HaltProposalsKeepTheEarliestAndIgnoreWrappingValues)
{
    Cabinet cab(0, 2, kTwoHumans);
    auto halt = [&](uint32_t v) {
        Message m = buildHaltFrame(1, v);
        putU32(m.bytes + 8, v);
        cab.matching.deliver(1, bytesOf(m));
    };
    halt(500);
    EXPECT_EQ(cab.exchange->haltProposal(1), 501u);
    halt(800);
    EXPECT_EQ(cab.exchange->haltProposal(1), 501u);
    halt(300);
    EXPECT_EQ(cab.exchange->haltProposal(1), 301u);
    halt(0xFFFFFFFFu);
    EXPECT_EQ(cab.exchange->haltProposal(1), 301u);

    ASSERT_TRUE(cab.exchange->proposeHalt(400));
    EXPECT_EQ(cab.exchange->haltProposal(0), 402u);
    ASSERT_TRUE(cab.exchange->proposeHalt(700));
    EXPECT_EQ(cab.exchange->haltProposal(0), 402u);
    EXPECT_FALSE(cab.exchange->proposeHalt(0xFFFFFFFEu));
    cab.exchange->clearHaltProposals();
    EXPECT_EQ(cab.exchange->haltProposal(0), 0u);
    EXPECT_EQ(cab.exchange->haltProposal(1), 0u);
}

TEST(NetPlayExchange, MenuMessagesGoToTheirValueOrQueue)
{
    Cabinet cab(0, 2, kTwoHumans);
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0x42, 0x03, 1, 0)));
    EXPECT_EQ(cab.exchange->handicapValue(1)[4], 0x42);
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0, 0, 1, 2)));
    EXPECT_EQ(cab.exchange->handicapStep(1), 2);
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0x11, 0x80, 1, 0)));
    EXPECT_EQ(cab.exchange->queueB(1).count, 1);
    // A machine speaks only for its own slot (no computers here) and reports only its phase.
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0x11, 0x80, 0, 0)));
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0, 0, 0, 2)));
    EXPECT_EQ(cab.exchange->queueB(0).count, 0);
    EXPECT_EQ(cab.exchange->handicapStep(0), 0);
    cab.matching.deliver(1, bytesOf(buildMenuCommand(1, 9, 4, false, false)));
    EXPECT_EQ(cab.exchange->pauseMenuValue()[4], 4);
    cab.matching.deliver(1, bytesOf(buildMenuCommand(1, 9, 5, true, false)));
    uint8_t out[kMessageSize];
    EXPECT_FALSE(cab.exchange->peekMessage(8, kTypeHaltFrame, out, true));
    EXPECT_TRUE(cab.exchange->peekMessage(8, kTypeMenuCommand, out, true));
    EXPECT_EQ(out[4], 5);
    EXPECT_EQ(cab.exchange->queueC().count, 0);
    EXPECT_FALSE(cab.exchange->peekMessage(42, kTypeMenuCommand, out, true));
}

TEST(NetPlayExchange, ClearingTheMenuQueuesLeavesThePlayersEndsAlone)
{
    Cabinet cab(0, 2, kTwoHumans);
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0x42, 0x03, 1, 0)));
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0, 0, 1, 2)));
    cab.matching.deliver(1, bytesOf(buildHandicapMenu(1, 3, 0x11, 0x80, 1, 0)));
    cab.matching.deliver(1, bytesOf(buildMenuCommand(1, 9, 4, false, false)));
    cab.matching.deliver(1, bytesOf(buildMenuCommand(1, 9, 5, true, false)));
    cab.matching.deliver(1, bytesOf(buildPlayerEnd(1, 9, false, true)));
    ASSERT_EQ(cab.exchange->queueB(1).count, 1);
    ASSERT_EQ(cab.exchange->queueC().count, 1);
    ASSERT_EQ(cab.exchange->queueA(1).count, 1);
    cab.exchange->clearMenuQueues();
    EXPECT_EQ(cab.exchange->queueB(1).count, 0);
    EXPECT_EQ(cab.exchange->queueC().count, 0);
    EXPECT_EQ(cab.exchange->handicapValue(1)[4], 0);
    EXPECT_EQ(cab.exchange->handicapStep(1), 0);
    EXPECT_EQ(cab.exchange->pauseMenuValue()[4], 0);
    EXPECT_EQ(cab.exchange->queueA(1).count, 1) << "a player's end message is not the menus'";
}

TEST(NetPlayExchange, InputBytesOfOwnedSlotsOnlyAndNeverTheSendNowMark)
{
    const uint16_t flags[4] = {0, 0, kComputer, kEmpty};
    Cabinet cab(0, 4, flags);
    cab.exchange->pushInputByte(0, 0x21);
    cab.exchange->pushInputByte(0, 0xFF);
    EXPECT_EQ(cab.exchange->inputFrame(0), 1u);
    EXPECT_EQ(cab.exchange->inputs().sendNow, 1);
    cab.exchange->pushInputByte(1, 0x01);  // the peer's slot
    cab.exchange->pushInputByte(3, 0x01);  // empty
    EXPECT_EQ(cab.exchange->inputFrame(1), 0u);
    EXPECT_EQ(cab.exchange->inputFrame(3), 0u);
    cab.exchange->pushComputerWait(2);
    EXPECT_EQ(cab.exchange->inputFrame(2), 1u);
    EXPECT_EQ(cab.exchange->inputs().channel(2)->ring[1], Exchange::kComputerWaitByte);
}

// Two cabinets exchange 1000 frames of input each; every third game packet is lost.
TEST(NetPlayExchange, InputChannelsCarryEveryFrameInOrderDespiteLoss)
{
    Cabinet a(0, 2, kTwoHumans);
    Cabinet b(1, 2, kTwoHumans);
    support::pairLoop(a.matching, b.matching);
    int counter = 0;
    a.matching.dropGame = [&] { return ++counter % 3 == 0; };
    b.matching.dropGame = [&] { return ++counter % 3 == 0; };
    auto byteOf = [](int slot, uint32_t frame) { return static_cast<uint8_t>((frame * 7 + slot * 13) % 0xF0); };
    uint32_t readA = 0, readB = 0;
    bool mismatch = false;
    for (uint32_t frame = 1; frame <= 1400; ++frame) {
        if (frame <= 1000) {
            a.exchange->pushInputByte(0, byteOf(0, frame));
            b.exchange->pushInputByte(1, byteOf(1, frame));
        }
        a.exchange->update();
        b.exchange->update();
        a.matching.pump();
        b.matching.pump();
        uint8_t v = 0;
        while (a.exchange->readInput(1, &v)) mismatch |= v != byteOf(1, ++readA);
        while (b.exchange->readInput(0, &v)) mismatch |= v != byteOf(0, ++readB);
    }
    EXPECT_FALSE(mismatch);
    EXPECT_EQ(readA, 1000u);
    EXPECT_EQ(readB, 1000u);
    EXPECT_EQ(a.exchange->totalDrops() + b.exchange->totalDrops(), 0u);
    EXPECT_FALSE(a.exchange->readInput(0, nullptr));  // the local channel is never read here
}

TEST(NetPlayExchange, APeerThatConfirmsNothingFor240FramesEndsTheMatchOnce)
{
    Cabinet cab(0, 2, kTwoHumans);
    for (uint32_t f = 1; f <= 300; ++f) {
        cab.exchange->pushInputByte(0, 1);
        cab.exchange->update();
    }
    // The 240th unconfirmed frame would leave the peer too far behind for the channel to serve
    // it any more: the match ends instead.
    EXPECT_EQ(cab.exchange->inputFrame(0), 239u);
    EXPECT_TRUE(cab.exchange->hasAborted());
    EXPECT_EQ(cab.network.abortCalls, 1u);
    // No packet ever exceeds the gate: word + 114 bytes.
    for (const auto& s : cab.matching.sent)
        if (s.gamePacket) {
            ASSERT_LE(s.bytes.size(), 118u);
        }
}

} // namespace

namespace {

// The frame report rides on the input packets and is not acknowledged: an owner with no new
// input still sends every peer channel a packet each send opportunity (every second frame),
// addressed to the machine that plays the channel.
TEST(NetPlayExchange, AnIdleOwnerStillReportsItsFramesEveryOtherFrame)
{
    const uint16_t flags[4] = {0, 0, kComputer, kComputer};  // this machine runs slots 0 and 2
    Cabinet cab(0, 4, flags);
    for (int f = 0; f < 6; ++f) cab.exchange->update();
    std::vector<std::pair<int, uint32_t>> reports;  // (source slot, frame field)
    for (const auto& s : cab.matching.sent) {
        if (!s.gamePacket) continue;
        EXPECT_EQ(s.destination, 1) << "slots 1 and 3 are both played on machine 1";
        Message m;
        ASSERT_EQ(decodeMessage(s.bytes.data(), s.bytes.size(), m), DecodeResult::kOk);
        // The host's line probes go the same way while the hand-shake is open.
        if (m.type() == kTypeLineProbe) continue;
        reports.push_back({m.sender(), m.value()});
    }
    // Six frames are three opportunities x (slots 0 and 2) x (channels 1 and 3).
    ASSERT_EQ(reports.size(), 12u);
    for (const auto& [slot, frame] : reports) EXPECT_EQ(frame, 100u + static_cast<uint32_t>(slot));
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.first == 2; }), 6);
}

} // namespace

namespace {

// The lead of a match. Its expected values come from the rule alone: the slowest round trip
// in 60 Hz frames, rounded up, plus 8 frames, held within 10..160.

// Two cabinets whose line takes `oneWayMs(frame)` each way on the frozen clock: the host's
// probes reach the peer that long after they went out, and the echoes come back as late.
struct TimedLine {
    TimedLine() : host(0, 2, kTwoHumans), peer(1, 2, kTwoHumans) { support::pairLoop(host.matching, peer.matching); }

    void frame(uint64_t oneWayMs)
    {
        host.exchange->update();
        clock.advanceMs(oneWayMs);
        host.matching.pump();
        peer.exchange->update();
        clock.advanceMs(oneWayMs);
        peer.matching.pump();
    }

    FrozenClock clock;
    Cabinet host;
    Cabinet peer;
};

// Send the options (with the lead) and let them arrive.
void handOverOptions(TimedLine& line)
{
    const uint16_t options[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(line.host.exchange->sendRuleOptions(options, 1));
    line.frame(0);
}

TEST(NetPlayExchangeLead, FollowsTheSlowestMeasuredRoundTripAndIsTheSameOnBothCabinets)
{
    struct Case {
        const char* name;
        uint64_t oneWayMs[4];  // frame by frame in turn: the line's jitter
        uint32_t lead;
    };
    const Case cases[] = {
        {"no delay: the shortest lead", {0, 0, 0, 0}, 10},
        {"50 ms: 100 ms is 6 frames", {50, 50, 50, 50}, 14},
        {"150 ms with jitter to 180: 360 ms is 21.6 frames", {150, 170, 180, 120}, 30},
        {"one second: 120 frames", {1000, 1000, 1000, 1000}, 128},
        {"two seconds: held at the longest lead", {2000, 2000, 2000, 2000}, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimedLine line;
        int frames = 0;
        while (line.host.exchange->roundTripSamples() < Exchange::kLeadSamples && frames < 100)
            line.frame(c.oneWayMs[frames++ % 4]);
        // Not chosen before enough was measured; sending the options waits for it.
        EXPECT_EQ(line.host.exchange->agreedLead(), 0u);
        const uint16_t options[5] = {};
        EXPECT_FALSE(line.host.exchange->sendRuleOptions(options, 1));
        EXPECT_EQ(line.host.exchange->agreeLead(), c.lead);
        EXPECT_EQ(Nubi::NetPlay::leadLimit(), c.lead);
        EXPECT_EQ(Nubi::NetPlay::effectDelay(), c.lead + 1);
        handOverOptions(line);
        EXPECT_EQ(line.peer.exchange->agreedLead(), c.lead);
        EXPECT_EQ(line.peer.hooks.rules.size(), 1u);
        EXPECT_TRUE(line.peer.exchange->requireAgreedLead());
        EXPECT_TRUE(line.host.exchange->requireAgreedLead());
        EXPECT_EQ(line.host.exchange->totalDrops() + line.peer.exchange->totalDrops(), 0u);
        EXPECT_EQ(line.host.network.abortCalls + line.peer.network.abortCalls, 0u);
        // Chosen once: a slower line later changes nothing.
        for (int f = 0; f < 20; ++f) line.frame(3000);
        EXPECT_EQ(line.host.exchange->agreeLead(), c.lead);
    }
    // The match's lead goes with its exchange.
    EXPECT_EQ(Nubi::NetPlay::leadLimit(), Nubi::NetPlay::kLeadDefault);
}

TEST(NetPlayExchangeLead, ALineThatAnswersNoProbeGetsTheLongestLeadAfterTheMeasuringTime)
{
    TimedLine line;
    line.host.matching.dropGame = [] { return true; };
    EXPECT_EQ(line.host.exchange->agreeLead(), 0u);  // the measuring time starts here
    for (int f = 0; f < 10; ++f) line.frame(10);
    line.clock.advanceMs(Exchange::kLeadMeasureMs - 300);
    EXPECT_EQ(line.host.exchange->agreeLead(), 0u);
    line.clock.advanceMs(100);
    EXPECT_EQ(line.host.exchange->agreeLead(), Nubi::NetPlay::kLeadMax);
    EXPECT_EQ(line.host.exchange->roundTripSamples(), 0);
}

TEST(NetPlayExchangeLead, ALeadMissingOrOutsideTheRangeIsRefusedAndEndsTheMatch)
{
    struct Case {
        const char* name;
        uint32_t agreedBefore;  // a lead already taken from an earlier options record (0: none)
        uint8_t lead;
    };
    const Case cases[] = {
        {"missing", 0, 0},
        {"below the range", 0, Nubi::NetPlay::kLeadMin - 1},
        {"above the range", 0, Nubi::NetPlay::kLeadMax + 1},
        {"the largest byte", 0, 255},
        {"another than agreed", 20, 21},
    };
    const uint16_t options[5] = {1, 2, 3, 4, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cabinet cab(1, 2, kTwoHumans);
        if (c.agreedBefore) {
            cab.matching.deliver(0, bytesOf(buildRuleOptions(options, 1, static_cast<uint8_t>(c.agreedBefore))));
            ASSERT_EQ(cab.exchange->agreedLead(), c.agreedBefore);
        }
        const size_t rulesBefore = cab.hooks.rules.size();
        cab.matching.deliver(0, bytesOf(buildRuleOptions(options, 2, c.lead)));
        cab.matching.deliver(0, bytesOf(buildRuleOptions(options, 3, c.lead)));
        EXPECT_EQ(cab.hooks.rules.size(), rulesBefore) << "the options are refused with their lead";
        EXPECT_EQ(cab.exchange->dropCount(Exchange::Drop::kBadLead), 2u);
        EXPECT_EQ(cab.network.abortCalls, 1u);
        EXPECT_EQ(cab.exchange->agreedLead(), c.agreedBefore);
    }
    // Play never starts without a lead: the match ends, once.
    Cabinet silent(1, 2, kTwoHumans);
    EXPECT_FALSE(silent.exchange->requireAgreedLead());
    EXPECT_FALSE(silent.exchange->requireAgreedLead());
    EXPECT_EQ(silent.network.abortCalls, 1u);
}

TEST(NetPlayExchangeLead, OnlyEchoesOfProbesSentCountAndOnlyTheHostProbes)
{
    TimedLine line;
    for (int f = 0; f < 4; ++f) line.frame(40);
    const int measured = line.host.exchange->roundTripSamples();
    ASSERT_GT(measured, 0);
    // An echo of a probe never sent is refused; one whose clock is not the probe's, or that
    // comes twice, is passed over.
    line.host.matching.deliver(1, bytesOf(buildLineProbe(1, 1000, 5, true)));
    EXPECT_EQ(line.host.exchange->dropCount(Exchange::Drop::kBadProbe), 1u);
    line.host.matching.deliver(1, bytesOf(buildLineProbe(1, 1, 12345, true)));
    EXPECT_EQ(line.host.exchange->roundTripSamples(), measured);
    // A probe from a machine that does not lead gets no echo.
    const size_t sentBefore = line.host.matching.sent.size();
    line.host.matching.deliver(1, bytesOf(buildLineProbe(1, 1, 5, false)));
    EXPECT_EQ(line.host.exchange->dropCount(Exchange::Drop::kBadProbe), 2u);
    // The peer never probes, and an echo sent to it is refused.
    line.peer.matching.deliver(0, bytesOf(buildLineProbe(0, 1, 5, true)));
    EXPECT_EQ(line.peer.exchange->dropCount(Exchange::Drop::kBadProbe), 1u);
    line.peer.exchange->update();
    for (const auto& sent : line.peer.matching.sent) {
        Message m;
        ASSERT_EQ(decodeMessage(sent.bytes.data(), sent.bytes.size(), m), DecodeResult::kOk);
        if (m.type() == kTypeLineProbe) { EXPECT_EQ(m.bytes[4], 1) << "the peer only echoes"; }
    }
    line.host.exchange->update();
    for (size_t i = sentBefore; i < line.host.matching.sent.size(); ++i) {
        Message m;
        ASSERT_EQ(decodeMessage(line.host.matching.sent[i].bytes.data(), line.host.matching.sent[i].bytes.size(), m),
                  DecodeResult::kOk);
        if (m.type() == kTypeLineProbe) { EXPECT_EQ(m.bytes[4], 0) << "the host echoes nothing"; }
    }
    // Once the hand-shake has closed the host stops probing.
    line.host.exchange->closeHandshake();
    const size_t before = line.host.matching.sent.size();
    for (int f = 0; f < 4; ++f) line.host.exchange->update();
    for (size_t i = before; i < line.host.matching.sent.size(); ++i)
        EXPECT_NE(line.host.matching.sent[i].bytes[0] & 0x0F, kTypeLineProbe);
}

} // namespace

} // namespace net_play_exchange_test
