// Two cabinets, each its own process, joined by the internet matching object over a datagram
// socket pair standing in for the peer link: they link, exchange profiles, and then play a
// whole match in lock-step through the matching object's messages, every game ending on both
// with identical fields.

#include "online/MatchingInet_Win.h"

#include "kesto/link/LinkConfig.h"
#include "match/NetCabinet.h"
#include "online/ArcadePlayState.h"
#include "online/MatchingLink.h"
#include "platform/SysSocket.h"
#include "platform/SysThread.h"
#include "runtime/PlayerTable.h"
#include "support/DatagramMatchingLink.h"
#include "support/ForkedChild.h"
#include "support/NetCabinetReport.h"
#include "support/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace matching_inet_cabinet_test {
namespace {

using Nubi::NetCabinet;

// The cabinet's match, and whether its matching object linked first.
struct Report {
    // The report crosses the process boundary as raw bytes, so its members must hold plain values,
    // with no pointers or owning types.
    int32_t linked = 0;
    // Stays -1 when no peer profile could be read, which matches neither 5 nor 9.
    int32_t peerCharacter = -1;
    support::NetCabinetReport match;
};

// Runs one cabinet in a forked child, because playerTable and arcadePlayState are process-wide and
// each cabinet needs its own. Slot 0 is the link's host and slot 1 its guest.
support::ForkedChild spawn(int socket, int otherEnd, int slot)
{
    return support::forkChild(otherEnd, 120, [&](int fd) {
        playerTableClear();
        playerTable.count = 1;
        std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
        playerSaveNetDefaults(&playerTable.entries[0].net);
        playerTable.entries[0].game.profileFlags = static_cast<uint32_t>(slot == 0 ? 5 : 9);  // favourite character
        arcadePlayState.reset();
        arcadePlayState.cardPlayer.playerId = static_cast<uint32_t>(100 + slot);

        support::DatagramMatchingLink link(socket, slot == 0);
        MatchingInet_Win matching(nullptr, &link);
        matching.start();
        matching.setRuleChoice(1);
        Report report;
        // The matching object advances only through update(), so the wait has to pump it. It gives
        // up after 20000 passes of at least about 1 ms each, roughly 20 seconds.
        for (int i = 0; i < 20000 && !matching.isPeerProfileReceived(); ++i) {
            matching.update();
            sysSleepMs(1);
        }
        report.linked = matching.isPeerProfileReceived();
        MatchProfile peer;
        // The peer sits at the other index: slot 0 reads profile 1, slot 1 reads profile 0.
        if (matching.getPeerProfile(1 - slot, peer)) report.peerCharacter = peer.character;
        if (report.linked) {
            support::RecordingNetworkManager network;
            NetCabinet::Config config;
            config.localSlot = slot;
            config.seed = 0x2417;
            config.gamesPerSet = 1;
            // The inputs differ by side, 20958 for slot 0 and 28877 for slot 1, so equal results
            // need each side's records to reach the other.
            config.inputSeed = 0x51DE + static_cast<uint32_t>(slot) * 7919;
            config.frameLimit = 200000;
            config.sleepMillis = 1;
            config.matching = &matching;
            config.network = &network;
            report.match.take(NetCabinet::run(config));
        }
        // Written even when linking failed, so the parent can tell an unlinked cabinet from a
        // missing report.
        return support::writeReport(fd, &report, sizeof report);
    });
}

TEST(MatchingInetCabinet, TwoProcessesLinkAndPlayAWholeMatchInLockStep)
{
    int fds[2];
    ASSERT_TRUE(sysDatagramPairCreate(fds));
    // Both children must be running before either report is awaited, since neither can link alone.
    support::ForkedChild host = spawn(fds[0], fds[1], 0);
    support::ForkedChild peer = spawn(fds[1], fds[0], 1);
    Report a, b;
    // Both reports are collected and the sockets closed before the first check on them, because a
    // failed ASSERT returns from the test at once.
    const bool gotA = support::collectReport(host, a, 120);
    const bool gotB = support::collectReport(peer, b, 120);
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
    ASSERT_TRUE(gotA && gotB);
    ASSERT_TRUE(a.linked);
    ASSERT_TRUE(b.linked);
    EXPECT_EQ(a.peerCharacter, 9) << "the guest's profile reached the host";
    EXPECT_EQ(b.peerCharacter, 5);
    EXPECT_TRUE(a.match.handshakeDone);
    EXPECT_TRUE(b.match.handshakeDone);
    EXPECT_TRUE(a.match.finished);
    EXPECT_TRUE(b.match.finished);
    EXPECT_FALSE(a.match.aborted);
    EXPECT_FALSE(b.match.aborted);
    EXPECT_EQ(a.match.seed, 0x2417u);
    EXPECT_EQ(b.match.seed, a.match.seed) << "the guest plays with the host's seed";
    // Without at least one game the loop below would compare nothing and still pass.
    ASSERT_GE(a.match.games, 1);
    ASSERT_EQ(a.match.games, b.match.games);
    for (int g = 0; g < a.match.games && g < 4; ++g) {
        EXPECT_EQ(a.match.hashes[g], b.match.hashes[g]) << "game " << g;
        EXPECT_EQ(a.match.winners[g], b.match.winners[g]) << "game " << g;
    }
    EXPECT_EQ(a.match.exchangeDrops + b.match.exchangeDrops, 0u);
}

} // namespace
} // namespace matching_inet_cabinet_test
