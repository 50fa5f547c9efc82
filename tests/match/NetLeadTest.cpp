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

#include "match/NubiManager.h"
#include "match/Player.h"
#include "online/LocalMatching.h"
#include "platform/SysSocket.h"
#include "support/ForkedChild.h"
#include "support/NetCabinetReport.h"
#include "support/RecordingNetworkManager.h"
#include "rules/BlazeGauge.h"
#include "rules/NubiFieldBase.h"
#include "rules/Score.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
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
                    std::to_string(r.exchangeDrops) + " hand-shake " + std::to_string(r.handshakeDone) + " aborted " +
                    std::to_string(r.aborted) + " (silence " + std::to_string(r.silenceAbort) + ", watchdog " +
                    std::to_string(r.watchdogAbort) + ") longest stall " + std::to_string(r.longestStallUs / 1000) +
                    " ms hashes";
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
        // The same games, won by the same players. Their hashes are compared between the two
        // cabinets of one match only: a game's hash holds the winner as it stood when it was
        // declared, and the winner's own cabinet declares it when the loss reaches it, which
        // a late line puts some frames later (both cabinets then agree on that frame).
        ASSERT_EQ(late[0].games, reference[0].games);
        for (int g = 0; g < reference[0].games && g < Report::kGames; ++g)
            EXPECT_EQ(late[0].winners[g], reference[0].winners[g]) << "game " << g;
    } else {
        std::printf("A player waited in one of the matches, which sent other commands than the other: the games "
                    "are compared between the cabinets only.\n");
    }
    RecordProperty("comparedWithReference", sameCommands ? 1 : 0);
}

// -- Blaze time at every lead ----------------------------------------------------------------

// The Blaze time an offset gives the player whose garbage was offset lands on a frame of that
// player's own counter. Its own cabinet runs it up to the lead ahead of the other cabinet's
// copy, so at a lead longer than the time's flight the two cabinets see it at frames far apart
// when the offset is made.
//
// What is compared is every player's state on every frame of the first game that both
// cabinets saw it reach: the Blaze gauge (level, stored time, its countdown), whether Blaze
// time runs, the score and the field. A time add that lands on another frame on one cabinet
// shows there; the state once the game has ended would not show it, as the stored time agrees
// again once both cabinets have added it.
constexpr uint32_t kLostBit = 1u << 6;

struct FrameStates {
    static constexpr uint32_t kFrames = 16384;
    static constexpr int kPlayers = 4;

    Report report;
    // The player's state on the frame (0: not seen): the gauge, the Blaze time and the loss
    // packed, and a hash of the score, the countdown's end and the field.
    uint32_t gaugeAt[kPlayers][kFrames] = {};
    uint32_t restAt[kPlayers][kFrames] = {};

    void take(const Nubi::Manager& manager)
    {
        for (int slot = 0; slot < kPlayers; ++slot) {
            Nubi::Player::NubiPlayerBase* p = manager.getMatchPlayer(slot);
            if (!p) continue;
            const uint32_t frame = p->getFrame();
            if (frame >= kFrames || gaugeAt[slot][frame] != 0) continue;
            const Nubi::BlazeGauge* gauge = p->getBlazeGauge();
            uint32_t h = 2166136261u;
            auto add = [&h](uint32_t v) { h = (h ^ v) * 16777619u; };
            add(gauge ? gauge->endFrame : 0);
            if (Nubi::Score::IBase* score = p->getScore()) add(score->getScore());
            if (Nubi::Field::NubiFieldBase* field = p->getField())
                for (const Nubi::FieldCell& cell : field->cells) add(static_cast<uint32_t>(cell.kind));
            restAt[slot][frame] = h;
            gaugeAt[slot][frame] = 1u | (gauge ? uint32_t{gauge->level} << 1 : 0) | (p->isInBlazePhase() ? 1u << 5 : 0) |
                                   (p->hasLost() ? kLostBit : 0) | (gauge && gauge->counting ? 1u << 7 : 0) |
                                   (gauge ? std::min(gauge->time, 0xFFFFu) << 16 : 0);
        }
    }
};

// A Blaze match on one lead, the other cabinet's inputs coming as late as the lead lets the
// local player run ahead: its two cabinets, forked.
struct BlazeMatch {
    uint32_t lead = 0;
    int fds[2] = {-1, -1};
    support::ForkedChild cabinets[2];
};

support::ForkedChild spawnBlazeCabinet(int socket, int otherEnd, int slot, uint32_t lead)
{
    return support::forkChild(otherEnd, 240, [&](int fd) {
        DelayedMatching matching(socket, slot, 1 - slot, lead);
        support::RecordingNetworkManager network;
        Nubi::NetCabinet::Config config = configFor(slot);
        config.rule = 0;
        config.lead = lead;
        config.seed = 0xB1A2E;
        // The computers chain: garbage flies both ways between the cabinets.
        config.computers = true;
        // The comparison needs no end of the game; most are decided within this.
        config.frameLimit = 5000;
        config.matching = &matching;
        config.network = &network;
        auto states = std::make_unique<FrameStates>();
        bool firstGame = true;
        config.onGameEnd = [&firstGame](int) { firstGame = false; };
        config.onTurn = [&](uint32_t) {
            if (firstGame && Nubi::managerInstance) states->take(*Nubi::managerInstance);
        };
        states->report.take(Nubi::NetCabinet::run(config));
        return support::writeReport(fd, states.get(), sizeof *states);
    });
}

TEST(NetLead, BlazeMatchesPlayTheSameFramesOnBothCabinetsAtEveryLead)
{
    // The four matches play side by side (their cabinets mostly wait for each other).
    const uint32_t leads[] = {10, 33, 100, 160};
    BlazeMatch matches[4];
    for (int i = 0; i < 4; ++i) {
        BlazeMatch& m = matches[i];
        m.lead = leads[i];
        ASSERT_TRUE(sysDatagramPairCreate(m.fds));
        m.cabinets[0] = spawnBlazeCabinet(m.fds[0], m.fds[1], 0, m.lead);
        m.cabinets[1] = spawnBlazeCabinet(m.fds[1], m.fds[0], 1, m.lead);
    }
    for (BlazeMatch& m : matches) {
        const uint32_t lead = m.lead;
        SCOPED_TRACE("lead " + std::to_string(lead));
        auto host = std::make_unique<FrameStates>();
        auto peer = std::make_unique<FrameStates>();
        const bool gotA = support::collectReport(m.cabinets[0], *host, 400);
        const bool gotB = support::collectReport(m.cabinets[1], *peer, 400);
        sysSocketClose(m.fds[0]);
        sysSocketClose(m.fds[1]);
        ASSERT_TRUE(gotA && gotB) << "a cabinet did not report";
        SCOPED_TRACE("host: " + describe(host->report) + "\npeer: " + describe(peer->report));
        for (const FrameStates* s : {host.get(), peer.get()}) {
            ASSERT_EQ(s->report.ran, 1);
            EXPECT_TRUE(s->report.handshakeDone);
            EXPECT_FALSE(s->report.aborted);
            EXPECT_EQ(s->report.lead, lead) << "the host's lead, on both cabinets";
            EXPECT_EQ(s->report.exchangeDrops, 0u);
        }
        expectSameGames(host->report, peer->report);
        // Up to the first loss: the frame the winner is decided (a field that has lost only
        // plays out its fall, on each cabinet as far as that cabinet runs it).
        uint32_t decided = FrameStates::kFrames;
        for (const FrameStates* s : {host.get(), peer.get()})
            for (int slot = 0; slot < FrameStates::kPlayers; ++slot)
                for (uint32_t frame = 0; frame < decided; ++frame)
                    if (s->gaugeAt[slot][frame] & kLostBit) decided = frame;
        for (int slot = 0; slot < FrameStates::kPlayers; ++slot) {
            uint32_t compared = 0;
            for (uint32_t frame = 0; frame < decided; ++frame) {
                const uint32_t a = host->gaugeAt[slot][frame];
                const uint32_t b = peer->gaugeAt[slot][frame];
                if (a == 0 || b == 0) continue;
                ++compared;
                if (a != b || host->restAt[slot][frame] != peer->restAt[slot][frame]) {
                    ADD_FAILURE() << "player " << slot << " differs on frame " << frame << ": gauge, Blaze time, loss "
                                  << std::hex << a << " / " << b << ", score and field " << host->restAt[slot][frame]
                                  << " / " << peer->restAt[slot][frame] << std::dec;
                    break;
                }
            }
            // Both cabinets saw most of the player's frames (a turn steps a player a frame or a
            // few): a comparison of a handful would prove nothing.
            EXPECT_GT(compared, 300u) << "player " << slot;
        }
    }
}

} // namespace

} // namespace net_lead_test
