// Two cabinets, each its own process with its own match, joined by the least matching
// object: over a local socket pair, and over UDP on loopback through a proxy that delays,
// reorders and drops. They meet at the start barriers, the peer plays with the host's seed
// and rule options, each replays the other's command bytes in lock-step, and every game of a
// whole match ends on both with identical fields. A peer that goes silent ends the match
// once, through the silence watchdog.

#include "match/NetCabinet.h"

#include "platform/SysSocket.h"
#include "support/ForkedChild.h"
#include "support/NetCabinetProcess.h"
#include "support/NetCabinetReport.h"
#include "support/ProxiedUdpPair.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace net_cabinet_test {

namespace {

using Nubi::NetCabinet;

using Report = support::NetCabinetReport;

using Cabinet = support::ForkedChild;

// Fork a process that runs one cabinet on `socket` and reports through a pipe; only this
// cabinet's end of the link stays open there.
Cabinet spawn(int socket, int otherEnd, const NetCabinet::Config& base,
             const std::function<void(NetCabinet::Config&)>& adjust = {})
{
    return support::spawnNetCabinet(socket, otherEnd, base, 240, adjust);
}

// Read a cabinet's report (waiting at most `seconds`) and reap it.
bool collect(Cabinet& c, Report& out, int seconds) { return support::collectReport(c, out, seconds); }

NetCabinet::Config baseConfig(int slot)
{
    NetCabinet::Config config;
    config.localSlot = slot;
    config.seed = 0x2417;
    config.gamesPerSet = 2;
    config.inputSeed = 0x51DE + static_cast<uint32_t>(slot) * 7919;
    config.frameLimit = 200000;
    return config;
}

std::string describe(const Report& r)
{
    char text[256];
    std::snprintf(text, sizeof text, "games %d turns %u aborts %u pushed %u replayed %u frame %u hashes", r.games,
                  r.turns, r.abortCalls, r.pushed, r.replayed, r.maxFrame);
    std::string s = text;
    for (int g = 0; g < r.games && g < 8; ++g) {
        std::snprintf(text, sizeof text, " %016llx", static_cast<unsigned long long>(r.hashes[g]));
        s += text;
    }
    return s;
}

void expectSameMatch(const Report& a, const Report& b, int minGames)
{
    SCOPED_TRACE("host: " + describe(a) + "\npeer: " + describe(b));
    ASSERT_EQ(a.ran, 1);
    ASSERT_EQ(b.ran, 1);
    EXPECT_TRUE(a.handshakeDone);
    EXPECT_TRUE(b.handshakeDone);
    EXPECT_TRUE(a.finished);
    EXPECT_TRUE(b.finished);
    EXPECT_FALSE(a.aborted);
    EXPECT_FALSE(b.aborted);
    EXPECT_EQ(a.seed, 0x2417u);
    EXPECT_EQ(b.seed, a.seed);  // the peer plays with the host's seed
    ASSERT_GE(a.games, minGames);
    ASSERT_EQ(a.games, b.games);
    for (int g = 0; g < a.games && g < 8; ++g) {
        EXPECT_EQ(a.hashes[g], b.hashes[g]) << "game " << g;
        EXPECT_EQ(a.winners[g], b.winners[g]) << "game " << g;
    }
    EXPECT_EQ(a.exchangeDrops + b.exchangeDrops, 0u);
}

// The frames of the first game a start of play runs: a few seconds of play, short of a game's
// end. Bounded in frames, not in loop turns: on a loaded machine a cabinet spends many turns
// waiting for its peer, and a bound of 450 turns once stopped a host at frame 92.
constexpr uint32_t kStartFrames = 300;

// The start of a match, checked where it does not depend on how the two cabinets' frames
// interleave: both pass the hand-shake, the peer takes the host's seed, nothing is dropped,
// nothing aborts, and each cabinet replays command bytes the other one sent.
void expectLockStepStart(const Report& a, const Report& b)
{
    SCOPED_TRACE("host: " + describe(a) + "\npeer: " + describe(b));
    ASSERT_EQ(a.ran, 1);
    ASSERT_EQ(b.ran, 1);
    EXPECT_TRUE(a.handshakeDone);
    EXPECT_TRUE(b.handshakeDone);
    EXPECT_EQ(a.seed, 0x2417u);
    EXPECT_EQ(b.seed, a.seed);
    EXPECT_FALSE(a.aborted);
    EXPECT_FALSE(b.aborted);
    EXPECT_EQ(a.exchangeDrops + b.exchangeDrops, 0u);
    // Both played the first game to the frame they stop at.
    EXPECT_TRUE(a.stoppedAtFrame);
    EXPECT_TRUE(b.stoppedAtFrame);
    EXPECT_GE(a.maxFrame, kStartFrames);
    EXPECT_GE(b.maxFrame, kStartFrames);
    EXPECT_GT(a.replayed, 0u);
    EXPECT_GT(b.replayed, 0u);
    EXPECT_LE(a.replayed, b.pushed);
    EXPECT_LE(b.replayed, a.pushed);
    // The command bytes each player's owner sent are the ones the other cabinet replayed.
    EXPECT_NE(a.pushedDigest, 0u);
    EXPECT_NE(b.pushedDigest, 0u);
    EXPECT_EQ(a.pushedDigest, b.replayedDigest);
    EXPECT_EQ(b.pushedDigest, a.replayedDigest);
}

NetCabinet::Config startConfig(int slot)
{
    NetCabinet::Config config = baseConfig(slot);
    config.stopAtFrame = kStartFrames;
    return config;
}

TEST(NetCabinet, TwoProcessesMeetAndPlayInLockStepOverASocketPair)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    auto paced = [](NetCabinet::Config& c) { c.sleepMillis = 1; };
    Cabinet host = spawn(fds[0], fds[1], startConfig(0), paced);
    Cabinet peer = spawn(fds[1], fds[0], startConfig(1), paced);
    Report a, b;
    const bool gotA = collect(host, a, 300);
    const bool gotB = collect(peer, b, 300);
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
    ASSERT_TRUE(gotA && gotB);
    expectLockStepStart(a, b);
}

// The cabinets' sockets meet through a proxy.
struct UdpLink : support::ProxiedUdpPair {
    UdpLink() : ProxiedUdpPair(7) {}
};

support::UdpProxy::Rules lossyRules()
{
    support::UdpProxy::Rules rules;
    rules.delayMs = 3;
    rules.jitterMs = 4;
    rules.dropPerMille = 100;
    return rules;
}

TEST(NetCabinet, TwoProcessesMeetAndPlayInLockStepOverUdpWithDelayJitterAndLoss)
{
    UdpLink link;
    ASSERT_TRUE(link.ok);
    link.proxy.setRules(lossyRules());
    auto paced = [](NetCabinet::Config& c) { c.sleepMillis = 1; };
    Cabinet host = spawn(link.fdA, link.fdB, startConfig(0), paced);
    Cabinet peer = spawn(link.fdB, link.fdA, startConfig(1), paced);
    Report a, b;
    const bool gotA = collect(host, a, 300);
    const bool gotB = collect(peer, b, 300);
    ASSERT_TRUE(gotA && gotB);
    expectLockStepStart(a, b);
    EXPECT_GT(link.proxy.dropped(), 0u);
}

// Each cabinet writes a byte to `progress` once it has played a while; the parent then
// silences the link in both directions.
TEST(NetCabinet, ASilentPeerEndsTheMatchOnceThroughAWatchdog)
{
    UdpLink link;
    ASSERT_TRUE(link.ok);
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    auto watched = [&](NetCabinet::Config& c) {
        c.sleepMillis = 1;
        c.frameLimit = 30000;
        const int fd = progress[1];
        c.onTurn = [fd](uint32_t turn) {
            if (turn == 150) {
                const char mark = 1;
                (void)!write(fd, &mark, 1);
            }
        };
    };
    Cabinet host = spawn(link.fdA, link.fdB, baseConfig(0), watched);
    Cabinet peer = spawn(link.fdB, link.fdA, baseConfig(1), watched);
    close(progress[1]);
    int marks = 0;
    pollfd p{progress[0], POLLIN, 0};
    while (marks < 2 && poll(&p, 1, 30000) > 0) {
        char mark[2];
        const ssize_t n = read(progress[0], mark, sizeof mark);
        if (n <= 0) break;
        marks += static_cast<int>(n);
    }
    close(progress[0]);
    support::UdpProxy::Rules silent;
    silent.blockAtoB = true;
    silent.blockBtoA = true;
    link.proxy.setRules(silent);
    Report a, b;
    const bool gotA = collect(host, a, 300);
    const bool gotB = collect(peer, b, 300);
    ASSERT_EQ(marks, 2);
    ASSERT_TRUE(gotA && gotB);
    for (const Report* r : {&a, &b}) {
        SCOPED_TRACE(describe(*r));
        EXPECT_TRUE(r->handshakeDone);
        EXPECT_TRUE(r->aborted);
        EXPECT_FALSE(r->finished);
        EXPECT_EQ(r->abortCalls, 1u);
        // The frame loop's watchdog counts from the last datagram, a player's from its
        // stall: whichever comes first ends the match, the other does not abort again.
        EXPECT_TRUE(r->silenceAbort || r->watchdogAbort);
    }
}

// The host shows 60 frames a second; the peer's start call of the first game holds its
// player for a number of its own loop turns while its link is kept updated. A peer at a
// quarter of the host's frame rate (15 a second) shows a call of 180 turns for twelve
// seconds: the host's players wait for its first inputs longer than 600 of the host's frames,
// but the link brought only 180 of the peer's turns meanwhile, so the peer is waited for and
// the first game is played to its frame on both. A peer at the host's pace whose call lasts
// 1800 of its turns, thirty seconds (a pair that no longer steps while both links stay alive),
// is ended once by the host's silence watchdog: a living link holds no stall for ever. (A
// frame of the host that no datagram reached is not counted, so the host ends it some time
// after 600 frames, well before the call would end.)
TEST(NetCabinet, APeersLongStartCallIsWaitedForInItsOwnTurns)
{
    struct Row {
        const char* peer;
        uint32_t peerHz;
        uint32_t callTurns;
        bool ended;
    };
    const Row rows[] = {
        {"a quarter of the host's frame rate, 12 s of call", 15, 180, false},
        {"the host's frame rate, 30 s of call", 60, 1800, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.peer);
        UdpLink link;
        ASSERT_TRUE(link.ok);
        const auto paced = [&row](NetCabinet::Config& c) {
            c.stopAtFrame = 120;
            c.paceHz = c.localSlot == 1 ? row.peerHz : 60;
            if (c.localSlot == 1) c.startCallTurns = row.callTurns;
        };
        Cabinet host = spawn(link.fdA, link.fdB, baseConfig(0), paced);
        Cabinet peer = spawn(link.fdB, link.fdA, baseConfig(1), paced);
        Report a, b;
        const bool gotA = collect(host, a, 300);
        const bool gotB = collect(peer, b, 300);
        ASSERT_TRUE(gotA && gotB);
        SCOPED_TRACE("host: " + describe(a) + "\npeer: " + describe(b));
        EXPECT_TRUE(a.handshakeDone);
        EXPECT_TRUE(b.handshakeDone);
        if (!row.ended) {
            for (const Report* r : {&a, &b}) {
                EXPECT_FALSE(r->aborted);
                EXPECT_EQ(r->abortCalls, 0u);
                EXPECT_TRUE(r->stoppedAtFrame);
            }
            // The host's players did wait that long for the peer.
            EXPECT_GT(a.longestStallUs, 10'000'000u);
        } else {
            EXPECT_TRUE(a.aborted);
            EXPECT_EQ(a.abortCalls, 1u);
            EXPECT_TRUE(a.silenceAbort) << "the players' watchdog, not the link's";
            EXPECT_FALSE(a.stoppedAtFrame);
        }
    }
}

// The peer's process ends as its first game stops, while the set is still open: the host,
// waiting for it at the barrier between games, ends the match once through the frame loop's
// watchdog (600 silent turns, 10 s at 60 a second) instead of waiting on.
TEST(NetCabinet, APeerThatVanishesBetweenGamesEndsTheMatchOnceThroughTheWatchdog)
{
    UdpLink link;
    ASSERT_TRUE(link.ok);
    Cabinet host = spawn(link.fdA, link.fdB, baseConfig(0), [](NetCabinet::Config& c) { c.sleepMillis = 1; });
    Cabinet peer = spawn(link.fdB, link.fdA, baseConfig(1), [](NetCabinet::Config& c) {
        c.sleepMillis = 1;
        c.onGameEnd = [](int games) {
            if (games == 1) _exit(0);
        };
    });
    Report a, b;
    const bool gotA = collect(host, a, 300);
    EXPECT_FALSE(collect(peer, b, 5)) << "the peer left without a report";
    ASSERT_TRUE(gotA);
    SCOPED_TRACE(describe(a));
    EXPECT_TRUE(a.handshakeDone);
    EXPECT_EQ(a.games, 1);
    EXPECT_FALSE(a.finished);
    EXPECT_TRUE(a.aborted);
    EXPECT_EQ(a.abortCalls, 1u);
    EXPECT_TRUE(a.watchdogAbort);
}

// A whole match (first to two game wins), compared game by game: every game ends on both
// cabinets with the same winner and the same fields, scores and game wins.
// The time between the two cabinets leaving is kept in *leftGapUs when it is given.
void playWholeMatch(int fdA, int fdB, int minGames = 2, const std::function<void(NetCabinet::Config&)>& adjust = {},
                    uint64_t* leftGapUs = nullptr)
{
    auto paced = [&adjust](NetCabinet::Config& c) {
        c.sleepMillis = 1;
        if (adjust) adjust(c);
    };
    Cabinet host = spawn(fdA, fdB, baseConfig(0), paced);
    Cabinet peer = spawn(fdB, fdA, baseConfig(1), paced);
    Report a, b;
    const bool gotA = collect(host, a, 300);
    const bool gotB = collect(peer, b, 300);
    ASSERT_TRUE(gotA && gotB);
    expectSameMatch(a, b, minGames);
    if (leftGapUs) *leftGapUs = a.leftAtUs > b.leftAtUs ? a.leftAtUs - b.leftAtUs : b.leftAtUs - a.leftAtUs;
}

TEST(NetCabinet, TwoProcessesPlayAWholeMatchWithIdenticalGamesOverASocketPair)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    playWholeMatch(fds[0], fds[1]);
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
}

// Four players: each cabinet runs one human and one computer opponent, whose think decides
// when its pieces enter; the other cabinet's copy waits on the same frames (the wait bytes in
// the computer's channel).
TEST(NetCabinet, TwoProcessesWithAComputerEachPlayWholeGamesWithIdenticalGames)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    playWholeMatch(fds[0], fds[1], 1, [](NetCabinet::Config& c) {
        c.computers = true;
        c.gamesPerSet = 1;
    });
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
}

// The Blaze rules: their own timers and lead checks run on the same frames on both cabinets.
// The peer's pieces only fall, so every game ends within a few thousand frames (two busy hands
// can keep a Blaze game going for a long time).
TEST(NetCabinet, TwoProcessesPlayAWholeBlazeMatchWithIdenticalGames)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    playWholeMatch(fds[0], fds[1], 2, [](NetCabinet::Config& c) {
        c.rule = 0;
        c.idleHands = c.localSlot == 1;
    });
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
}

TEST(NetCabinet, TwoProcessesPlayAWholeMatchWithIdenticalGamesOverUdpWithDelayJitterAndLoss)
{
    UdpLink link;
    ASSERT_TRUE(link.ok);
    link.proxy.setRules(lossyRules());
    playWholeMatch(link.fdA, link.fdB);
    EXPECT_GT(link.proxy.dropped(), 0u);
}

// A short match on a line of 50 ms each way that loses one datagram in ten: both cabinets
// complete it with identical games and leave within 2 s of each other. The peer's hands stay
// idle (its pieces only fall), so its field fills within a few hundred frames; with both idle
// the two fields would fill on the same frame and every game would be a draw.
TEST(NetCabinet, AShortMatchOverALossyDelayedLineCompletesIdenticallyOnBoth)
{
    UdpLink link;
    ASSERT_TRUE(link.ok);
    support::UdpProxy::Rules rules;
    rules.delayMs = 50;
    rules.dropPerMille = 100;
    link.proxy.setRules(rules);
    uint64_t leftGapUs = ~0ull;
    playWholeMatch(link.fdA, link.fdB, 1, [](NetCabinet::Config& c) {
        c.gamesPerSet = 1;
        c.idleHands = c.localSlot == 1;
    }, &leftGapUs);
    EXPECT_LT(leftGapUs, 2'000'000u);
    EXPECT_GT(link.proxy.dropped(), 0u);
}

} // namespace

} // namespace net_cabinet_test
