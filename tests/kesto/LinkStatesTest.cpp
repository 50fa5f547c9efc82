// The link states stepped by hand on a frozen clock, with the real connectivity and
// line-quality checkers whose packets are caught instead of sent and answered by the test.

#include "kesto/link/LinkClock.h"
#include "kesto/link/LinkMainState.h"
#include "kesto/link/LinkMainStateShared.h"
#include "platform/SysTime.h"
#include "support/Ipv4Address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

namespace link_states_test {

using namespace ux::kesto;

namespace {

class LinkStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sysTimeTestFreezeMonotonic(7'000'000'000ull);
        const LinkSendFunction capture = [this](const std::shared_ptr<SendPacket>& packet) { sent.push_back(packet); };
        context.lineQualityChecker = std::make_shared<LineQualityChecker>(capture);
        context.connectivityChecker = std::make_shared<ConnectivityChecker>(capture);
        context.connectivityResponder = std::make_shared<ConnectivityResponder>(capture);
        context.turnServerAddress = ipv4Address("127.0.0.1", 3479);
        context.turnServerHost = "127.0.0.1";
        context.turnServerPort = "3479";
    }
    void TearDown() override { sysTimeTestReleaseMonotonic(); }

    static void advanceMs(uint64_t ms) { sysTimeTestAdvanceMonotonic(ms * 1000); }

    // Peers 0..count-1, each with a direct path 10.0.0.(i+1):5000 and a relay path through
    // the relay server on channel i*10+2, registered with the checkers as the matching
    // state registers them, and probed on the direct path.
    void addPeers(int32_t count)
    {
        context.memberCount = count;
        for (int32_t i = 0; i < count; ++i) {
            PeerRecord& peer = context.peers[i];
            const std::string host = "10.0.0." + std::to_string(i + 1);
            auto direct = ipv4Address(host.c_str(), 5000);
            peer.paths = {PeerPath{direct, 0}, PeerPath{context.turnServerAddress, uint16_t(i * 10 + 2)}};
            peer.address = direct;
            peer.channelNumber = 0;
            registerPath(context, uint32_t(i), 0, direct, 0);
            registerPath(context, uint32_t(i), 1, context.turnServerAddress, uint16_t(i * 10 + 2));
            context.lineQualityChecker->setProbeTarget(uint32_t(i), direct, 0);
        }
    }

    // The probes caught since the last call, by their record.
    std::vector<std::shared_ptr<SendPacket>> takeProbes()
    {
        std::vector<std::shared_ptr<SendPacket>> probes;
        for (auto& packet : sent)
            if (packet->hasAttribute<LinkPacketLineQuality>())
                probes.push_back(packet);
        sent.clear();
        return probes;
    }

    // Answer a caught probe as the peer would, `latencyMs` after it left.
    void answerProbe(const std::shared_ptr<SendPacket>& probe, int32_t latencyMs)
    {
        auto answer = std::make_shared<ReceivePacket>();
        LinkPacketResponseLineQuality record;
        std::memcpy(record.tid, probe->getAttribute<LinkPacketLineQuality>().tid, 12);
        record.value = 1000;
        answer->addAttribute(record);
        if (probe->hasAttribute<LinkPacketAttrChannelNumber>())
            answer->addAttribute(probe->getAttribute<LinkPacketAttrChannelNumber>());
        answer->remoteAddress = std::make_shared<RemoteAddress>(*probe->remoteAddress);
        answer->receiveTimeMs = 1000 + latencyMs;
        ASSERT_EQ(context.lineQualityChecker->onPacket(answer), 1);
    }

    // Answer every caught connectivity check whose destination is in `reachable`.
    void answerChecks(const std::vector<std::shared_ptr<SendPacket>>& checks, const std::vector<RemoteAddressPtr>& reachable,
                      uint16_t channel)
    {
        for (auto& check : checks) {
            if (!check->hasAttribute<LinkPacketCommunicationConfirmation>())
                continue;
            const uint16_t sentChannel = check->hasAttribute<LinkPacketAttrChannelNumber>()
                                             ? check->getAttribute<LinkPacketAttrChannelNumber>().channelNumber
                                             : 0;
            bool ok = false;
            for (auto& target : reachable)
                ok = ok || (target->equals(*check->remoteAddress) && sentChannel == channel);
            if (!ok)
                continue;
            auto answer = std::make_shared<ReceivePacket>();
            LinkPacketResponseCommunicationConfirmation record;
            const auto question = check->getAttribute<LinkPacketCommunicationConfirmation>();
            std::memcpy(record.tid, question.tid, 12);
            record.data[0] = question.data[0];
            record.data[1] = question.data[0];
            answer->addAttribute(record);
            answer->remoteAddress = check->remoteAddress;
            context.connectivityChecker->recvResponseConnectivity(answer);
        }
    }

    // One probe cycle of Playing: the cycle starts after the interval, and its probe to
    // peer 0 is answered or left to time out.
    void playCycle(LinkMainStatePlaying& playing, bool answered)
    {
        advanceMs(uint64_t(context.startConfig.qcInterval) + 1);
        ASSERT_EQ(playing.execute(context), kStatePlaying);
        ASSERT_TRUE(playing.isCycleActive());
        auto probes = takeProbes();
        ASSERT_EQ(probes.size(), 1u);
        if (answered)
            answerProbe(probes[0], 40);
        else
            advanceMs(1001);
        ASSERT_EQ(playing.execute(context), kStatePlaying);
        ASSERT_FALSE(playing.isCycleActive());
    }

    LinkContext context;
    std::vector<std::shared_ptr<SendPacket>> sent;
};

// [SECTION] Playing

TEST_F(LinkStatesTest, PlayingMarksAPeerDisconnectedOnlyAfterEnoughLostProbesInARow)
{
    struct Case {
        uint16_t failedCount;
        std::vector<bool> answers;
        std::vector<uint8_t> disconnectedAfter;
    };
    const Case cases[] = {
        {3, {false, false, true, false, false, false}, {0, 0, 0, 0, 0, 1}},
        {0, {false, false, false, false, false, false, false}, {0, 0, 0, 0, 0, 0, 0}},
        // Once disconnected, the peer stays so; an answer clears its miss count.
        {1, {false, true, false}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failedCount);
        context.peers[0] = PeerRecord{};
        addPeers(1);
        context.startConfig.qcFailedCount = c.failedCount;
        LinkMainStatePlaying playing;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            playCycle(playing, c.answers[i]);
            EXPECT_EQ(context.peers[0].disconnected, c.disconnectedAfter[i]) << "probe " << i;
        }
        // A disconnected peer's misses are no longer counted.
        if (c.failedCount == 1) {
            EXPECT_EQ(context.peers[0].missCount, 0);
        }
        context.lineQualityChecker->resetAll();
    }
}

TEST_F(LinkStatesTest, PlayingStartsProbingAtOnceInANewMatchEvenWhenTheLastEndedMidCycle)
{
    addPeers(1);
    LinkMainStatePlaying playing;
    advanceMs(1001);
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    ASSERT_TRUE(playing.isCycleActive());
    EXPECT_EQ(takeProbes().size(), 1u);

    // The match ends with the probe outstanding: PlayEnd empties the checker.
    playing.notify(kCommandEnd);
    ASSERT_EQ(playing.execute(context), kStatePlayEnd);
    playing.reset();
    context.lineQualityChecker->resetAll();

    // The next match registers its peers again; its first turn in Playing probes.
    addPeers(1);
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    EXPECT_EQ(takeProbes().size(), 1u);
    EXPECT_TRUE(playing.isCycleActive());
}

TEST_F(LinkStatesTest, PlayingAsksForItsTurnWhenAProbeIsDueOrLost)
{
    addPeers(1);
    context.startConfig.qcInterval = 200;
    context.startConfig.qcFailedCount = 5;
    const uint64_t timeoutMs = context.lineQualityChecker->getTimeoutMs();
    LinkMainStatePlaying playing;
    advanceMs(1000);
    int64_t now = linkNowTicks();
    // A new match probes at once.
    EXPECT_LE(playing.nextTurnTicks(context, now), now);
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    ASSERT_TRUE(playing.isCycleActive());
    ASSERT_EQ(takeProbes().size(), 1u);

    // Unanswered: the probe is not lost before its time-out, and is by the turn asked for.
    const int64_t lostTurn = playing.nextTurnTicks(context, now);
    EXPECT_EQ(lostTurn, now + int64_t(timeoutMs + 1) * kTicksPerMs);
    sysTimeTestAdvanceMonotonic(uint64_t(lostTurn - now) / 10 - 1000 - 1);
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    EXPECT_TRUE(playing.isCycleActive()) << "lost before its time-out";
    sysTimeTestAdvanceMonotonic(uint64_t(lostTurn - linkNowTicks()) / 10);
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    EXPECT_FALSE(playing.isCycleActive());
    EXPECT_EQ(context.peers[0].missCount, 1);

    // The next probe: more than the interval after the last result.
    now = linkNowTicks();
    const int64_t probeTurn = playing.nextTurnTicks(context, now);
    EXPECT_EQ(probeTurn, now + 201 * kTicksPerMs);
    sysTimeTestAdvanceMonotonic(uint64_t(probeTurn - now) / 10 - 1);
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    EXPECT_TRUE(takeProbes().empty()) << "probed too early";
    sysTimeTestAdvanceMonotonic(1);
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    auto probes = takeProbes();
    ASSERT_EQ(probes.size(), 1u);

    // An answer arrives as a packet, which wakes the thread by itself; after it, the timer is
    // the next probe again.
    answerProbe(probes[0], 30);
    now = linkNowTicks();
    ASSERT_EQ(playing.execute(context), kStatePlaying);
    EXPECT_FALSE(playing.isCycleActive());
    EXPECT_EQ(context.peers[0].missCount, 0);
    EXPECT_EQ(playing.nextTurnTicks(context, now), now + 201 * kTicksPerMs);

    // An end is taken on the next turn.
    playing.notify(kCommandEnd);
    EXPECT_EQ(playing.nextTurnTicks(context, now), now + kLinkPollTicks);
}

// [SECTION] QualityCheck

TEST_F(LinkStatesTest, QualityEvaluationAppliesTheLimitsPerPeerInIndexOrder)
{
    using Stats = LinkMainStateMatchingQualityCheck::PeerStats;
    struct Case {
        const char* name;
        std::vector<Stats> stats;
        bool ok;
        std::vector<uint8_t> passed;
    };
    const Case cases[] = {
        {"loss 33 fails 30", {{10, 5, 100, 0}}, false, {0}},
        {"loss 28 passes", {{10, 4, 100, 0}}, true, {1}},
        {"loss equal to the limit passes", {{7, 3, 70, 0}}, true, {1}},
        {"average equal to the limit fails", {{4, 0, 4 * 500, 0}}, false, {0}},
        {"average just under passes", {{4, 0, 4 * 499 + 3, 0}}, true, {1}},
        {"first peer slow: none passes", {{10, 0, 6000, 0}, {10, 0, 10, 0}}, false, {0, 0}},
        {"second peer fails: first passes", {{10, 0, 10, 0}, {10, 0, 6000, 0}}, false, {1, 0}},
        {"a peer that never answered", {{10, 0, 10, 0}, {0, 9, 0, 0}}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkMainStateMatchingQualityCheck check;
        context.memberCount = int32_t(c.stats.size());
        context.startConfig.worstLatency = 500;
        context.startConfig.acceptableLossRate = 30;
        for (size_t i = 0; i < c.stats.size(); ++i)
            check.setStats(uint32_t(i), c.stats[i]);
        EXPECT_EQ(check.evaluate(context), c.ok);
        for (size_t i = 0; i < c.passed.size(); ++i)
            EXPECT_EQ(check.isPassed(uint32_t(i)), c.passed[i]) << "peer " << i;
    }
}

TEST_F(LinkStatesTest, QualityCheckFallsBackToTheRelayForThePeerThatFailedAndThenPlays)
{
    addPeers(2);
    context.connectedPeerCount = 2;
    context.startConfig.worstLatency = 100;
    LinkMainStateMatchingQualityCheck check;

    // First run: peer 0 answers quickly, peer 1 too slowly.
    ASSERT_EQ(check.execute(context), kStateMatchingQualityCheck);
    for (int turn = 0; turn < 60; ++turn) {
        for (auto& probe : takeProbes())
            answerProbe(probe, probe->remoteAddress->equals(*context.peers[0].address) ? 20 : 150);
        advanceMs(100);
        ASSERT_EQ(check.execute(context), kStateMatchingQualityCheck);
    }
    EXPECT_TRUE(check.isRetried());
    EXPECT_EQ(context.connected, 0);
    EXPECT_EQ(check.isPassed(0), 1);
    EXPECT_EQ(check.isPassed(1), 0);

    // Second run: only peer 1 moves to its relay path; both answer and the link plays.
    ASSERT_EQ(check.execute(context), kStateMatchingQualityCheck);
    EXPECT_EQ(context.peers[0].channelNumber, 0);
    EXPECT_EQ(context.peers[1].channelNumber, 12);
    EXPECT_TRUE(context.peers[1].address->equals(*context.turnServerAddress));
    int32_t next = kStateMatchingQualityCheck;
    for (int turn = 0; turn < 70 && next == kStateMatchingQualityCheck; ++turn) {
        for (auto& probe : takeProbes()) {
            if (probe->remoteAddress->equals(*context.turnServerAddress)) {
                EXPECT_EQ(probe->getAttribute<LinkPacketAttrChannelNumber>().channelNumber, 12);
            }
            answerProbe(probe, 30);
        }
        advanceMs(100);
        next = check.execute(context);
    }
    EXPECT_EQ(next, kStatePlaying);
    EXPECT_EQ(context.connected, 1);
}

// A run measures while at most its whole seconds have passed and is judged on the first turn
// after that: from the sixth second with the game's five, from the second with a test's one.
TEST_F(LinkStatesTest, QualityRunIsJudgedOnTheFirstTurnPastItsWholeSeconds)
{
    struct Case {
        uint8_t seconds;
        int64_t judgedAtMs;
    };
    context.startConfig.worstLatency = 100;
    for (const Case c : {Case{5, 6000}, Case{1, 2000}}) {
        SCOPED_TRACE(int(c.seconds));
        context.qualityRunSeconds = c.seconds;
        // A fresh checker state and peer for each run, as a new match registers them.
        context.lineQualityChecker->resetAll();
        sent.clear();
        addPeers(1);
        LinkMainStateMatchingQualityCheck check;
        ASSERT_EQ(check.execute(context), kStateMatchingQualityCheck);
        int64_t elapsedMs = 0;
        int32_t next = kStateMatchingQualityCheck;
        while (next == kStateMatchingQualityCheck && elapsedMs < 10000) {
            for (auto& probe : takeProbes())
                answerProbe(probe, 20);
            advanceMs(100);
            elapsedMs += 100;
            next = check.execute(context);
        }
        EXPECT_EQ(next, kStatePlaying);
        EXPECT_EQ(elapsedMs, c.judgedAtMs);
        EXPECT_GT(check.getStats(0).received, 0u);
    }
}

// A run measures the line only while the link turns. A link that stood still (its process
// stopped) for longer than a run lasts, a second into a run whose probes the peer had answered,
// must not pass the line on those answers: the peer has since judged the link's silence and
// may have given the match up, and a link passed to a peer that is gone stands linked to
// nobody. The run fails as it resumes; the next run judges the peer afresh: gone, the match is
// given up; still there, the link plays. A shorter stall is judged as the run stands.
TEST_F(LinkStatesTest, AQualityRunTheLinkStoodStillInFailsAndTheNextRunJudgesThePeerAfresh)
{
    constexpr int32_t kSilent = -1;
    struct Case {
        const char* name;
        bool inSecondRun;       // the stand-still comes in the relay run (the direct one failed)
        uint64_t stillMs;       // the stand-still, a second into the run
        int32_t latencyAfter;   // the peer's answers once the link turns again (kSilent: none)
        bool failsAtOnce;       // the first turn after the stand-still ends the run as failed
        int32_t finalState;
    };
    const Case cases[] = {
        {"stopped 20 s, the peer gone", false, 20000, kSilent, true, kStateCleanupMatch},
        {"stopped 20 s, the peer still there", false, 20000, 30, true, kStatePlaying},
        {"stopped 20 s in the relay run", true, 20000, kSilent, true, kStateCleanupMatch},
        {"stopped just past a run's length", false, 6000, kSilent, true, kStateCleanupMatch},
        {"a stall within a run's length is judged as the run stands", false, 5900, kSilent, false, kStatePlaying},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.lineQualityChecker->resetAll();
        sent.clear();
        addPeers(1);
        context.connected = 0;
        context.startConfig.worstLatency = 100;
        LinkMainStateMatchingQualityCheck check;
        // Turns 100 ms apart for `ms`, the probes answered after `latency` (or not at all);
        // the state the last turn chose.
        const auto turns = [&](int64_t ms, int32_t latency) {
            int32_t next = kStateMatchingQualityCheck;
            for (int64_t at = 0; at < ms && next == kStateMatchingQualityCheck; at += 100) {
                for (auto& probe : takeProbes())
                    if (latency != kSilent)
                        answerProbe(probe, latency);
                advanceMs(100);
                next = check.execute(context);
            }
            return next;
        };
        ASSERT_EQ(check.execute(context), kStateMatchingQualityCheck);
        if (c.inSecondRun) {
            // The direct path carries nothing: the first run fails and the relay run begins.
            ASSERT_EQ(turns(6000, kSilent), kStateMatchingQualityCheck);
            ASSERT_TRUE(check.isRetried());
            ASSERT_EQ(check.execute(context), kStateMatchingQualityCheck);
        }
        ASSERT_EQ(turns(1000, 20), kStateMatchingQualityCheck);
        ASSERT_GT(check.getStats(0).received, 0u);
        takeProbes();  // the probe out when the link stopped goes unanswered

        advanceMs(c.stillMs);
        const int32_t resumed = check.execute(context);
        if (!c.failsAtOnce) {
            EXPECT_EQ(resumed, c.finalState);
            continue;
        }
        EXPECT_EQ(context.connected, 0);
        if (c.inSecondRun) {
            EXPECT_EQ(resumed, kStateCleanupMatch);
            continue;
        }
        EXPECT_EQ(resumed, kStateMatchingQualityCheck) << "the run passed on the answers from before the stand-still";
        if (resumed != kStateMatchingQualityCheck)
            continue;
        EXPECT_TRUE(check.isRetried());
        EXPECT_EQ(turns(8000, c.latencyAfter), c.finalState);
        EXPECT_EQ(context.connected, c.finalState == kStatePlaying ? 1 : 0);
    }
}

// Every state of a match attempt, taken as the link's thread takes it (`turn`), stopped
// part-way: the answers from before a stand-still longer than the link server keeps a quiet
// member (five polling intervals, 15 s at least) must not carry the attempt on, nor wait for
// the state's own time-outs. The state winds down and the link searches anew (CleanupMatch);
// an end the game asked for in the same turn still ends the link (PlayEnd); a shorter
// stand-still leaves the state to go on as it stands.
TEST_F(LinkStatesTest, AStandStillLongerThanTheServerKeepsAQuietMemberStartsTheSearchAnew)
{
    LinkMainStateMatchingMatch match;
    LinkMainStateMatchingWaitReady ready;
    LinkMainStateMatchingConnectivityCheck paths;
    LinkMainStateMatchingQualityCheck line;
    struct Case {
        const char* name;
        LinkMainStateBase* state;
        uint8_t polling;
        uint64_t stillMs;
        bool endAsked;  // the game's end, taken in the turn that ends the stand-still
        int32_t expected;
    };
    const Case cases[] = {
        {"searching", &match, 1, 15001, false, kStateCleanupMatch},
        {"waiting for the members to be ready", &ready, 1, 16000, false, kStateCleanupMatch},
        {"waiting, polling every 4 s", &ready, 4, 21000, false, kStateCleanupMatch},
        {"waiting, polling every 4 s, a stand-still the server outlasts", &ready, 4, 19000, false, kStateMatchingWaitReady},
        {"checking the paths, the peer answered first", &paths, 1, 16000, false, kStateCleanupMatch},
        {"checking the line, the peer answered first", &line, 1, 16000, false, kStateCleanupMatch},
        {"checking the line, a stand-still the server outlasts", &line, 1, 14000, false, kStateMatchingQualityCheck},
        {"checking the paths, the game ends the link", &paths, 1, 16000, true, kStatePlayEnd},
        {"waiting, the game ends the link", &ready, 1, 16000, true, kStatePlayEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.lineQualityChecker->resetAll();
        sent.clear();
        addPeers(1);
        context.matchSetting.polling = c.polling;
        context.startConfig.worstLatency = 100;
        c.state->reset();
        // Part-way into the state: the first turns, and what the peer answered meanwhile.
        for (int turn = 0; turn < 10; ++turn) {
            ASSERT_EQ(c.state->turn(context), c.state->getStateId());
            answerChecks(sent, {context.peers[0].paths[0].address}, 0);
            for (auto& probe : takeProbes())
                answerProbe(probe, 20);
            advanceMs(100);
        }
        if (c.endAsked)
            c.state->notify(kCommandEnd);
        advanceMs(c.stillMs);
        int32_t next = c.state->getStateId();
        for (int turn = 0; turn < 10 && next == c.state->getStateId(); ++turn)
            next = c.state->turn(context);
        EXPECT_EQ(next, c.expected);
        c.state->reset();
    }
}

TEST_F(LinkStatesTest, QualityCheckGivesTheMatchUpAfterTheSecondRunFailsAndLeavesAtOnceOnEnd)
{
    addPeers(1);
    context.peers[0].missCount = 4;
    LinkMainStateMatchingQualityCheck check;
    int32_t next = kStateMatchingQualityCheck;
    for (int turn = 0; turn < 200 && next == kStateMatchingQualityCheck; ++turn) {
        advanceMs(100);
        next = check.execute(context);
    }
    EXPECT_EQ(next, kStateCleanupMatch);
    EXPECT_EQ(context.connected, 0);
    EXPECT_EQ(context.peers[0].missCount, 0);

    check.reset();
    ASSERT_EQ(check.execute(context), kStateMatchingQualityCheck);
    check.notify(kCommandEnd);
    EXPECT_EQ(check.execute(context), kStatePlayEnd);
    EXPECT_FALSE(check.isStarted());
}

// [SECTION] ConnectivityCheck

TEST_F(LinkStatesTest, ConnectivityCheckChoosesDirectElseRelayForEachOfThreePeers)
{
    addPeers(3);
    context.matchSetting.polling = 1;
    context.matched = 1;
    LinkMainStateMatchingConnectivityCheck check;
    ASSERT_EQ(check.execute(context), kStateMatchingConnectivityCheck);
    ASSERT_EQ(check.execute(context), kStateMatchingConnectivityCheck);  // the first checks go out
    // Peers 0 and 2 answer directly; 1 only through the relay.
    answerChecks(sent, {context.peers[0].paths[0].address, context.peers[2].paths[0].address}, 0);
    answerChecks(sent, {context.turnServerAddress}, 12);
    answerChecks(sent, {context.turnServerAddress}, 2);
    answerChecks(sent, {context.turnServerAddress}, 22);
    sent.clear();
    int32_t next = kStateMatchingConnectivityCheck;
    for (int turn = 0; turn < 40 && next == kStateMatchingConnectivityCheck; ++turn) {
        advanceMs(100);
        next = check.execute(context);
    }
    EXPECT_EQ(next, kStateMatchingQualityCheck);
    EXPECT_EQ(context.connectedPeerCount, 3);
    EXPECT_EQ(context.peers[0].channelNumber, 0);
    EXPECT_EQ(context.peers[1].channelNumber, 12);
    EXPECT_EQ(context.peers[2].channelNumber, 0);
    EXPECT_EQ(context.matched, 1);
}

// The check covers at most three peers (a match of four players): a match of four peers is
// given up at the check's start, nothing sent.
TEST_F(LinkStatesTest, ConnectivityCheckGivesUpAMatchOfFourPeers)
{
    addPeers(4);
    context.matchSetting.polling = 1;
    context.matched = 1;
    LinkMainStateMatchingConnectivityCheck check;
    EXPECT_EQ(check.execute(context), kStateCleanupMatch);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(context.connectedPeerCount, 0);
}

TEST_F(LinkStatesTest, ConnectivityCheckDropsTheMatchWhenAPeerAnswersOnNoPath)
{
    addPeers(2);
    context.matchSetting.polling = 1;
    context.matched = 1;
    LinkMainStateMatchingConnectivityCheck check;
    ASSERT_EQ(check.execute(context), kStateMatchingConnectivityCheck);
    ASSERT_EQ(check.execute(context), kStateMatchingConnectivityCheck);
    answerChecks(sent, {context.peers[0].paths[0].address}, 0);
    int32_t next = kStateMatchingConnectivityCheck;
    for (int turn = 0; turn < 100 && next == kStateMatchingConnectivityCheck; ++turn) {
        advanceMs(100);
        next = check.execute(context);
    }
    EXPECT_EQ(next, kStateCleanupMatch);
    EXPECT_EQ(context.matched, 0);
}

TEST_F(LinkStatesTest, ConnectivityCheckWaitsForTheCheckerBeforeHonouringAnEnd)
{
    addPeers(1);
    context.matchSetting.polling = 1;
    LinkMainStateMatchingConnectivityCheck check;
    ASSERT_EQ(check.execute(context), kStateMatchingConnectivityCheck);
    check.notify(kCommandEnd);
    EXPECT_EQ(check.execute(context), kStateMatchingConnectivityCheck);
    advanceMs(3001);
    EXPECT_EQ(check.execute(context), kStatePlayEnd);
}

// [SECTION] Match answer

LinkMatchResult matchAnswer(const std::string& key, std::vector<std::string> routes)
{
    LinkMatchResult answer;
    answer.status = 1;
    answer.reqId = "r1";
    answer.key = key;
    answer.num = uint16_t(routes.size());
    for (auto& route : routes)
        answer.members.push_back(LinkMatchMember{route, 0});
    return answer;
}

// A member's address becomes a candidate only when this machine has a route to it (the
// datagram connect that probes it fails without one), so the members whose candidates are
// counted stand in the loopback block: every machine that runs these tests routes it, one
// whose only interface is loopback included, where an address such as 10.1.1.1 would be
// dropped.
class MatchAnswerTest : public LinkStatesTest {
protected:
    void SetUp() override
    {
        LinkStatesTest::SetUp();
        context.publicHost = "192.168.5.5";
        context.publicPort = "40900";
        context.relayedHost = "127.0.0.1";
        context.relayedPort = "50000";
    }
};

TEST_F(MatchAnswerTest, TheMatchKeyIsReadTwoDigitsAByte)
{
    struct Case {
        std::string key;
        uint64_t length;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"0a1", 2, {0x0A, 0x10}},
        {"", 0, {}},
        {std::string(70, 'f'), 32, std::vector<uint8_t>(32, 0xFF)},
        {"zz7", 2, {0x00, 0x70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        LinkMainStateMatchingMatch::takeMatch(context, matchAnswer(c.key, {}));
        EXPECT_EQ(context.matched, 1);
        ASSERT_EQ(context.matchKeyLength, c.length);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(context.matchKey[i], c.bytes[i]) << i;
        context.clearMatch();
    }
}

TEST_F(MatchAnswerTest, MembersBecomePeersWithCandidatesAndPaths)
{
    const std::string self = " 127.0.0.1:50000 ,\t192.168.5.5:40900";
    LinkMainStateMatchingMatch::takeMatch(
        context, matchAnswer("00", {"127.1.1.1:40901,127.0.0.1:50001",
                                    self,
                                    "192.168.5.5:40900,127.2.2.2:40902",
                                    "[fe80::1],127.3.3.3:40903,host.example:1,127.0.0.1:50003"}));
    ASSERT_EQ(context.memberCount, 3);
    // Peer 0: direct and relayed.
    ASSERT_EQ(context.peers[0].candidates.size(), 2u);
    EXPECT_EQ(context.peers[0].candidates[0].id, 0);
    EXPECT_EQ(context.peers[0].candidates[1].id, 2);
    ASSERT_EQ(context.peers[0].paths.size(), 2u);
    EXPECT_EQ(context.peers[0].paths[0].address->toString(), "127.1.1.1:40901");
    EXPECT_EQ(context.peers[0].paths[0].channelNumber, 0);
    EXPECT_TRUE(context.peers[0].paths[1].address->equals(*context.turnServerAddress));
    EXPECT_EQ(context.peers[0].paths[1].channelNumber, 2);
    // Peer 1 shares one entry with this machine: one candidate, no relay path.
    ASSERT_EQ(context.peers[1].paths.size(), 1u);
    EXPECT_EQ(context.peers[1].paths[0].address->toString(), "127.2.2.2:40902");
    // Peer 2: the bracketed token and the name are dropped but still counted.
    ASSERT_EQ(context.peers[2].candidates.size(), 2u);
    EXPECT_EQ(context.peers[2].candidates[0].address->toString(), "127.3.3.3:40903");
    EXPECT_EQ(context.peers[2].candidates[1].id, 24);
    EXPECT_EQ(context.peers[2].paths[1].channelNumber, 24);
    EXPECT_EQ(context.host, 0);
}

TEST_F(MatchAnswerTest, TopologyOneLinksOnlyWithTheHost)
{
    const std::string self = "192.168.5.5:40900,127.0.0.1:50000";
    context.startConfig.topology = 1;
    LinkMainStateMatchingMatch::takeMatch(context, matchAnswer("", {"127.1.1.1:1,127.0.0.1:2", self, "127.2.2.2:3,127.0.0.1:4"}));
    EXPECT_EQ(context.memberCount, 1);
    EXPECT_EQ(context.host, 0);
    EXPECT_EQ(context.peers[0].paths[0].address->toString(), "127.1.1.1:1");

    context.clearMatch();
    LinkMainStateMatchingMatch::takeMatch(context, matchAnswer("", {self, "127.1.1.1:1,127.0.0.1:2", "127.2.2.2:3,127.0.0.1:4"}));
    EXPECT_EQ(context.memberCount, 2);
    EXPECT_EQ(context.host, 1);

    // The host flag stays until another answer under topology 1 changes it.
    context.clearMatch();
    context.startConfig.topology = 0;
    LinkMainStateMatchingMatch::takeMatch(context, matchAnswer("", {"127.1.1.1:1,127.0.0.1:2", self}));
    EXPECT_EQ(context.host, 1);
}

TEST_F(MatchAnswerTest, ClearMatchForgetsThePeersButKeepsHostAndServerState)
{
    context.serverAvailable = 1;
    context.ended = 1;
    context.startConfig.topology = 1;
    LinkMainStateMatchingMatch::takeMatch(context, matchAnswer("abcd", {"192.168.5.5:40900,127.0.0.1:50000", "10.1.1.1:1"}));
    context.connected = 1;
    context.connectedPeerCount = 1;
    context.peers[0].disconnected = 1;
    context.clearMatch();
    EXPECT_EQ(context.memberCount, 0);
    EXPECT_EQ(context.matched, 0);
    EXPECT_EQ(context.connected, 0);
    EXPECT_EQ(context.connectedPeerCount, 0);
    EXPECT_EQ(context.matchKeyLength, 0u);
    EXPECT_TRUE(context.peers[0].paths.empty());
    EXPECT_FALSE(context.peers[0].address);
    EXPECT_EQ(context.peers[0].disconnected, 0);
    EXPECT_EQ(context.host, 1);
    EXPECT_EQ(context.serverAvailable, 1);
    EXPECT_EQ(context.ended, 1);
}

TEST_F(MatchAnswerTest, TheMatchRequestCarriesTheStartConfigurationAndNatFindings)
{
    context.startConfig.userId = 0x80000001u;
    context.startConfig.minPlayer = 3;
    context.startConfig.maxPlayer = 2;
    context.startConfig.titleKeys[5] = "six";
    context.startConfig.accessControl[1].list = {7, 8};
    context.startConfig.accessControl[1].type = 2;
    context.setupConfig.countryCode = "JPN";
    struct Nat {
        int32_t mapping, filtering;
        uint8_t sentMapping, sentFiltering;
    };
    const Nat nats[] = {{-1, -1, 2, 2}, {-2, 1, 0, 1}, {2, -2, 2, 2}, {0, 0, 0, 0}, {-4, 0, 2, 0}};
    for (const Nat& nat : nats) {
        context.natMappingType = nat.mapping;
        context.natFilteringType = nat.filtering;
        LinkMainStateMatchingMatch::fillMatchRequest(context, "req");
        EXPECT_EQ(context.matchRequest.natMappingType, nat.sentMapping) << nat.mapping;
        EXPECT_EQ(context.matchRequest.natFilteringType, nat.sentFiltering) << nat.filtering;
    }
    const LinkMatchRequest& request = context.matchRequest;
    EXPECT_EQ(request.route, "192.168.5.5:40900,127.0.0.1:50000");
    EXPECT_EQ(request.reqId, "req");
    EXPECT_EQ(request.country, "JPN");
    EXPECT_EQ(request.userId, 0x80000001u);
    EXPECT_EQ(request.minPlayer, 3);
    EXPECT_EQ(request.maxPlayer, 2);
    EXPECT_EQ(request.titleKeys[5], "six");
    EXPECT_EQ(request.accessControl[1].list, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(request.accessControl[1].type, 2);
}

// [SECTION] Clean-up, unavailable and play end

TEST_F(LinkStatesTest, CleanupGivesUpAfterThreeUnconfirmedReleasesOfThreeSecondsEach)
{
    // A relay client that holds no allocation refuses the release request.
    context.turn = std::make_shared<TurnPacketProcessor>([](const std::shared_ptr<SendPacket>&) {});
    addPeers(1);
    context.matched = 1;
    LinkMainStateCleanupMatch cleanup;
    ASSERT_EQ(cleanup.execute(context), kStateCleanupMatch);  // clears the match
    EXPECT_EQ(context.memberCount, 0);
    int32_t next = kStateCleanupMatch;
    int turns = 0;
    for (; turns < 200 && next == kStateCleanupMatch; ++turns) {
        advanceMs(500);
        next = cleanup.execute(context);
    }
    EXPECT_EQ(next, kStateMatchingAllocate);
    EXPECT_EQ(cleanup.getAttemptsLeft(), 0);
    // Three attempts of a little over 3 s each, at half a second a turn.
    EXPECT_GE(turns, 18);
    EXPECT_LE(turns, 24);

    cleanup.reset();
    cleanup.notify(kCommandEnd);
    EXPECT_EQ(cleanup.execute(context), kStatePlayEnd);
}

TEST_F(LinkStatesTest, UnavailableRetriesTheReleaseThenMatchesAgainOrEndsOnCommand)
{
    context.turn = std::make_shared<TurnPacketProcessor>([](const std::shared_ptr<SendPacket>&) {});
    LinkMainStateUnavailable unavailable;
    int32_t next = kStateUnavailable;
    int turns = 0;
    for (; turns < 200 && next == kStateUnavailable; ++turns) {
        next = unavailable.execute(context);
        advanceMs(500);
    }
    EXPECT_EQ(next, kStateMatchingAllocate);
    EXPECT_EQ(unavailable.getAttemptsLeft(), 0);
    EXPECT_GE(turns, 18);

    unavailable.reset();
    EXPECT_EQ(unavailable.getAttemptsLeft(), 3);
    unavailable.notify(kCommandEnd);
    EXPECT_EQ(unavailable.execute(context), kStatePlayEnd);
}

TEST_F(LinkStatesTest, PlayEndReturnsToStandbyEndedWhenTheServerIsGone)
{
    context.turn = std::make_shared<TurnPacketProcessor>([](const std::shared_ptr<SendPacket>&) {});
    addPeers(1);
    context.connected = 1;
    context.matched = 1;
    context.connectedPeerCount = 1;
    context.serverAvailable = 0;
    context.nextServerCheckTime = linkNowTicks() + 1000 * kTicksPerSecond;
    LinkMainStatePlayEnd playEnd;
    int32_t next = playEnd.execute(context);
    if (next == kStatePlayEnd)
        next = playEnd.execute(context);
    EXPECT_EQ(next, kStateStandby);
    EXPECT_EQ(context.ended, 1);
    EXPECT_EQ(context.connected, 0);
    EXPECT_EQ(context.matched, 0);
    EXPECT_EQ(context.connectedPeerCount, 0);
    EXPECT_LE(context.nextServerCheckTime, linkNowTicks());
    EXPECT_FALSE(context.lineQualityChecker->isEnabled());
    // The peers stay until the next start clears them.
    EXPECT_EQ(context.memberCount, 1);
}

TEST_F(LinkStatesTest, StatesWithAnEndReceiverIgnoreAStartCommand)
{
    LinkMainStatePlaying playing;
    playing.notify(kCommandStart);
    EXPECT_FALSE(playing.isEndRequested());
    playing.notify(kCommandEnd);
    EXPECT_TRUE(playing.isEndRequested());
    playing.reset();
    EXPECT_FALSE(playing.isEndRequested());
}

} // namespace

} // namespace link_states_test
