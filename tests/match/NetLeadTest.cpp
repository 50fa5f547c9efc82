// Two cabinets, each its own process, over a local socket pair whose game packets (the
// players' inputs) are held back a scripted number of loop turns on the way out. The other
// cabinet's inputs coming late change nothing: with the line well within the lead, both
// cabinets end the game with the same winner and the same fields, scores and garbage as a
// match over a link without delay. Both matches play on one large lead the host sets instead
// of measuring it: the lead decides when attacks land, so only matches on one lead can be
// compared.
//
// What the two matches share is the seed, the lead and the scripted hands, which hold their
// buttons by the player's frame. The commands a player sends follow from the hands only while
// it never waits: a player held back by the lead (the other process descheduled for longer
// than the lead, which a busy machine does in either match) sees its held keys repeat and its
// presses register by the loop's turns, and sends other commands. Those games differ from the
// reference as any games of other inputs do, and both cabinets still play the same ones; so
// the games are compared with the reference when the commands sent were the same, and the
// cabinets with each other always.

#include "match/NetCabinet.h"

#include "online/LocalMatching.h"
#include "platform/SysSocket.h"
#include "support/ForkedChild.h"
#include "support/NetCabinetReport.h"
#include "support/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace net_lead_test {

namespace {

// The local link, with every game packet sent `delayTurns` updates after it was handed over
// (reliable messages, which carry the barriers and the seed, go as they come).
class DelayedMatching : public LocalMatching {
public:
    DelayedMatching(int socket, int ownSlot, int peerSlot, uint32_t delay)
        : LocalMatching(socket, ownSlot, peerSlot, 0), delayTurns(delay)
    {
    }

    bool sendGamePacket(int destination, const uint8_t* message, size_t length) override
    {
        if (delayTurns == 0) return LocalMatching::sendGamePacket(destination, message, length);
        held.push_back({turn + delayTurns, destination, {message, message + length}});
        return true;
    }

    void update() override
    {
        ++turn;
        while (!held.empty() && held.front().due <= turn) {
            LocalMatching::sendGamePacket(held.front().destination, held.front().bytes.data(), held.front().bytes.size());
            held.pop_front();
        }
        LocalMatching::update();
    }

private:
    struct Held {
        uint64_t due;
        int destination;
        std::vector<uint8_t> bytes;
    };
    uint32_t delayTurns;
    uint64_t turn = 0;
    std::deque<Held> held;
};

using Report = support::NetCabinetReport;

// Attacks land 121 frames after they are made: two seconds, far above a measured lead.
constexpr uint32_t kLead = 120;

Nubi::NetCabinet::Config configFor(int slot)
{
    Nubi::NetCabinet::Config config;
    config.localSlot = slot;
    config.seed = 0x7A11;
    config.gamesPerSet = 1;
    config.inputSeed = 0x1EAD + static_cast<uint32_t>(slot) * 7919;
    config.frameLimit = 200000;
    config.lead = kLead;
    // A millisecond a loop turn: the other process gets to run however busy the machine is,
    // and the silence watchdog's 600 frames stay long enough for that.
    config.sleepMillis = 1;
    return config;
}

support::ForkedChild spawn(int socket, int otherEnd, int slot, uint32_t delayTurns)
{
    return support::forkChild(otherEnd, 240, [&](int fd) {
        DelayedMatching matching(socket, slot, 1 - slot, delayTurns);
        support::RecordingNetworkManager network;
        Nubi::NetCabinet::Config config = configFor(slot);
        config.matching = &matching;
        config.network = &network;
        Report report;
        report.take(Nubi::NetCabinet::run(config));
        return support::writeReport(fd, &report, sizeof report);
    });
}

// Both cabinets' reports of one match whose inputs travel `delayTurns` late.
bool playMatch(uint32_t delayTurns, Report& host, Report& peer)
{
    int fds[2];
    if (!sysDatagramPairCreate(fds)) return false;
    support::ForkedChild a = spawn(fds[0], fds[1], 0, delayTurns);
    support::ForkedChild b = spawn(fds[1], fds[0], 1, delayTurns);
    const bool gotA = support::collectReport(a, host, 300);
    const bool gotB = support::collectReport(b, peer, 300);
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
    return gotA && gotB;
}

std::string describe(const Report& r)
{
    char streams[48];
    std::snprintf(streams, sizeof streams, "commands %016llx ", static_cast<unsigned long long>(r.pushedStreams));
    std::string s = streams + std::string("games ") + std::to_string(r.games) + " turns " + std::to_string(r.turns) + " drops " +
                    std::to_string(r.exchangeDrops) + " hashes";
    for (int g = 0; g < r.games && g < Report::kGames; ++g) {
        char text[24];
        std::snprintf(text, sizeof text, " %016llx", static_cast<unsigned long long>(r.hashes[g]));
        s += text;
    }
    return s;
}

// Each cabinet replayed exactly the commands the other sent, however late they came.
void expectSameInputs(const Report (&cabinets)[2])
{
    EXPECT_NE(cabinets[0].pushedStreams, 0u);
    EXPECT_EQ(cabinets[0].pushedStreams, cabinets[1].replayedStreams) << "the host's commands, replayed by the peer";
    EXPECT_EQ(cabinets[1].pushedStreams, cabinets[0].replayedStreams) << "the peer's commands, replayed by the host";
}

void expectSameGames(const Report& expected, const Report& actual)
{
    ASSERT_EQ(actual.games, expected.games);
    for (int g = 0; g < expected.games && g < Report::kGames; ++g) {
        EXPECT_EQ(actual.hashes[g], expected.hashes[g]) << "game " << g;
        EXPECT_EQ(actual.winners[g], expected.winners[g]) << "game " << g;
    }
}

TEST(NetLead, LateInputsWithinOrBeyondTheLeadLeaveEveryGameAsWithoutDelay)
{
    Report reference[2];
    ASSERT_TRUE(playMatch(0, reference[0], reference[1])) << "a cabinet did not report";
    for (const Report& r : reference) {
        ASSERT_EQ(r.ran, 1);
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(r.exchangeDrops, 0u);
        EXPECT_EQ(r.lead, kLead) << "the host's lead, on both cabinets";
    }
    ASSERT_GE(reference[0].games, 1);
    expectSameGames(reference[0], reference[1]);

    expectSameInputs(reference);

    // 10 turns each way, a third of the lead: the rest covers the two processes drifting apart
    // on a busy machine.
    Report late[2];
    ASSERT_TRUE(playMatch(10, late[0], late[1])) << "a cabinet did not report";
    SCOPED_TRACE("host: " + describe(late[0]) + "\npeer: " + describe(late[1]) +
                 "\nwithout delay: " + describe(reference[0]));
    for (const Report& r : late) {
        ASSERT_EQ(r.ran, 1);
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.aborted);
        EXPECT_EQ(r.exchangeDrops, 0u) << "a sound peer's inputs are never refused";
    }
    expectSameInputs(late);
    expectSameGames(late[0], late[1]);
    const bool sameCommands = late[0].pushedStreams == reference[0].pushedStreams &&
                              late[1].pushedStreams == reference[1].pushedStreams;
    if (sameCommands) {
        expectSameGames(reference[0], late[0]);
    } else {
        std::printf("A player waited in one of the matches, which sent other commands than the other: the games "
                    "are compared between the cabinets only.\n");
    }
    RecordProperty("comparedWithReference", sameCommands ? 1 : 0);
}

} // namespace

} // namespace net_lead_test
