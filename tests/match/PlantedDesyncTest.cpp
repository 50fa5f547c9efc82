// Two runs of one game that parted are told apart by every comparison of runs the project
// makes, each game's hash among them. A desync is planted in one run (its seed changed, or one
// input a frame late) and each check must say "not identical": netmatch's comparison of two
// cabinet processes (which the soak reads), and the game-by-game comparison of two runs of the
// same match that the drawn-versus-headless and replay tests make. The same runs without the
// plant are identical, so the checks are not simply failing.

#include "match/HeadlessMatch.h"
#include "match/NetCabinet.h"

#include "platform/SysSocket.h"
#include "support/NetCabinetProcess.h"
#include "support/NetCabinetReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace planted_desync_test {

namespace {

using Nubi::HeadlessMatch;
using Nubi::NetCabinet;

enum class Plant { None, Seed, Input };

const char* nameOf(Plant plant)
{
    switch (plant) {
    case Plant::None: return "no plant";
    case Plant::Seed: return "one side's seed changed";
    case Plant::Input: return "one input a frame late";
    }
    return "?";
}

// netmatch's verdict of one two-process match over a socket pair; the plant is made on the
// peer's cabinet (the host's seed stays, the host's inputs reach the peer's copy).
bool cabinetsIdentical(int rule, Plant plant, std::string& seen)
{
    int fds[2];
    if (!sysDatagramPairCreate(fds)) return false;
    auto configFor = [rule](int slot) {
        NetCabinet::Config config;
        config.rule = rule;
        config.localSlot = slot;
        config.seed = 0x6A11 + static_cast<uint32_t>(rule);
        config.gamesPerSet = 1;
        config.inputSeed = 0x3C0DE + static_cast<uint32_t>(slot) * 7919;
        config.frameLimit = 200000;
        config.sleepMillis = 1;
        return config;
    };
    const auto plantOn = [plant](NetCabinet::Config& c) {
        if (plant == Plant::Seed) c.plantedSeed = c.seed + 1;
        if (plant == Plant::Input) c.plantedInputFrame = 300;
    };
    support::ForkedChild host = support::spawnNetCabinet(fds[0], fds[1], configFor(0), 240);
    support::ForkedChild peer = support::spawnNetCabinet(fds[1], fds[0], configFor(1), 240, plantOn);
    support::NetCabinetReport a, b;
    const bool got = support::collectReport(host, a, 300) & support::collectReport(peer, b, 300);
    sysSocketClose(fds[0]);
    sysSocketClose(fds[1]);
    // Whether each side finished its set or how it ended, so that a run that stopped early is
    // not mistaken for one that played another game.
    char text[256];
    std::snprintf(text, sizeof text,
                  "reports %d, games %d/%d, hashes %016llx/%016llx, finished %d/%d, aborted %d/%d (silence %d/%d, "
                  "watchdog %d/%d), turns %u/%u",
                  got, a.games, b.games, static_cast<unsigned long long>(a.hashes[0]),
                  static_cast<unsigned long long>(b.hashes[0]), a.finished, b.finished, a.aborted, b.aborted,
                  a.silenceAbort, b.silenceAbort, a.watchdogAbort, b.watchdogAbort, a.turns, b.turns);
    seen = text;
    return got && support::sameGames(a, b);
}

// A headless match of two scripted humans: every few frames a slot changes the buttons it
// holds (mostly a soft drop, with moves and turns), for the first seconds of the game; then
// the pieces fall by themselves until a field tops out.
HeadlessMatch::Config scriptedMatch(int rule)
{
    static const char* const kHolds[] = {"D", "LD", "D", "B", "RD", "D", "A", "-", "RRD", "D"};
    HeadlessMatch::Config config;
    config.rule = rule;
    config.players = 2;
    config.seed = 0x5EED + static_cast<uint32_t>(rule);
    config.gamesPerSet = 1;
    config.frameLimit = 60 * 60 * 6;
    std::string script;
    for (uint32_t frame = 1, i = 0; frame < 1200; frame += 7 + i % 5, ++i)
        for (int slot = 0; slot < 2; ++slot)
            script += std::to_string(frame + static_cast<uint32_t>(slot) * 3) + " " + std::to_string(slot) + " " +
                      kHolds[(i + static_cast<uint32_t>(slot) * 4) % 10] + "\n";
    std::string error;
    EXPECT_TRUE(HeadlessMatch::parseScript(script, config.script, error)) << error;
    return config;
}

// How long a run's game lasted and what each player scored: runs that differ here played
// different games.
bool sameOutcome(const HeadlessMatch::Result& a, const HeadlessMatch::Result& b)
{
    if (a.frames != b.frames || a.players.size() != b.players.size()) return false;
    for (size_t i = 0; i < a.players.size(); ++i)
        if (a.players[i].score != b.players[i].score || a.players[i].frame != b.players[i].frame) return false;
    return true;
}

// The per-game comparison of the drawn-versus-headless and replay tests, between a run of the
// match and a run with the plant. Many inputs are taken on frames where a frame sooner or
// later changes nothing (a move while no piece is in play, a drop that lands on the same
// frame), so the input moved is the first of slot 0's after frame 300 whose move gives the
// game another length or other scores.
bool runsIdentical(int rule, Plant plant, std::string& seen)
{
    const HeadlessMatch::Config reference = scriptedMatch(rule);
    const HeadlessMatch::Result a = HeadlessMatch::run(reference);
    EXPECT_TRUE(a.finished) << "the game is decided";
    HeadlessMatch::Result b;
    if (plant == Plant::Seed) {
        HeadlessMatch::Config planted = reference;
        planted.seed = reference.seed + 1;
        b = HeadlessMatch::run(planted);
    } else if (plant == Plant::Input) {
        bool moved = false;
        for (size_t i = 0; i < reference.script.size() && !moved; ++i) {
            if (reference.script[i].slot != 0 || reference.script[i].frame <= 300) continue;
            HeadlessMatch::Config planted = reference;
            ++planted.script[i].frame;
            b = HeadlessMatch::run(planted);
            moved = !sameOutcome(a, b);
        }
        EXPECT_TRUE(moved) << "an input a frame late changes the game";
    } else {
        b = HeadlessMatch::run(reference);
    }
    char text[160];
    std::snprintf(text, sizeof text, "games %d/%d, hashes %016llx/%016llx", a.games, b.games,
                  static_cast<unsigned long long>(a.gameHashes.empty() ? 0 : a.gameHashes[0]),
                  static_cast<unsigned long long>(b.gameHashes.empty() ? 0 : b.gameHashes[0]));
    seen = text;
    return !a.gameHashes.empty() && a.gameHashes == b.gameHashes;
}

struct Tool {
    const char* name;
    std::function<bool(int rule, Plant plant, std::string& seen)> identical;
};

} // namespace

TEST(PlantedDesync, EveryComparisonOfTwoRunsReportsAPlantedDesync)
{
    const Tool tools[] = {
        {"netmatch's two cabinets", cabinetsIdentical},
        {"two runs of one match, game by game", runsIdentical},
    };
    for (int rule = 0; rule < 2; ++rule)
        for (const Tool& tool : tools)
            for (Plant plant : {Plant::None, Plant::Seed, Plant::Input}) {
                std::string seen;
                const bool identical = tool.identical(rule, plant, seen);
                EXPECT_EQ(identical, plant == Plant::None)
                    << tool.name << ", " << (rule ? "classic" : "Blaze") << ", " << nameOf(plant) << ": " << seen;
            }
}

} // namespace planted_desync_test
