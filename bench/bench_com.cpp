// The computer opponent's speed: one placement rated (check, simulate, shape score), a
// level-9 decision with look-ahead on a mid-game field, and whole computer-against-computer
// matches measured against real time (60 frames a second).

#include "match/HeadlessMatch.h"
#include "match/Think.h"
#include "rules/GameMode.h"
#include "rules/RuleTables.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

using Nubi::ChainSimulate::NubiChainSimulateBase;
using Nubi::ChainSimulate::SimCell;

// A field in the middle of a game, twelve visible rows top first: R G B Y colours 1 to 4.
constexpr const char* kMidGame[12] = {
    "......", "......", "......", "......", "...G..", ".Y.GB.",
    "RYBBRY", "RGYRRB", "GBYGYB", "GRBBYG", "YRRGGR", "BBYRGY",
};

// Gives the think code the same answers on every call: one mid-game field, two pairs of pieces and
// no garbage on its way. With nothing changing between calls, the iterations of a benchmark work
// on equal input and their times can be compared.
class BenchSource : public Nubi::Think::IThinkSource {
public:
    BenchSource()
    {
        record = Nubi::GameMode::classicDefaultRuleRecord();
        record.flags |= 0x1;
        for (int i = 0; i < 128; ++i) {
            grid[i] = SimCell{0, 0, static_cast<uint16_t>(i)};
            // Cells lie at column + row * 8. Kind 20 walls in columns 0 and 7 and row 15, which
            // leaves columns 1 to 6 for play.
            if (i % 8 == 0 || i % 8 == 7 || i / 8 == 15) grid[i].kind = 20;
        }
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 6; ++c) {
                const char ch = kMidGame[r][c];
                // Text row 0 lands in grid row 3, so the bottom text row 11 rests in row 14, right
                // on the wall. Its first letter, B, goes to 1 + 14 * 8 = 113 as kind 3.
                grid[(c + 1) + (r + 3) * 8].kind = ch == 'R' ? 1 : ch == 'G' ? 2 : ch == 'B' ? 3 : ch == 'Y' ? 4 : 0;
            }
        pieces[0].shape = pieces[1].shape = 0x200;
        pieces[0].colours[0] = 1;
        pieces[0].colours[1] = 3;
        pieces[1].colours[0] = 2;
        pieces[1].colours[1] = 4;
    }
    const RuleRecord& ruleRecord() override { return record; }
    // The two pairs alternate without end: even indices give colours 1 and 3, odd ones 2 and 4.
    NextPiece followingPiece(int index) override { return pieces[index & 1]; }
    int colourCount() override { return 4; }
    // Steps through the ids in a circle: with a count of 4, id 1 gives 2 and id 4 gives 1.
    int nextColourId(int count, int id) override { return id % count + 1; }
    uint32_t pendingTotal() override { return 0; }
    uint32_t activeFallingTotal() override { return 0; }
    void copyField(NubiChainSimulateBase& sim) override
    {
        sim.loadCells(grid);
        // The grid is filled in by kind alone, so the links have to be built again after each
        // load.
        sim.relinkAll(sim.getCells());
    }
    void copyChainResult(NubiChainSimulateBase& sim) override { copyField(sim); }
    bool isSpawnColumn(int column) override { return column == 3; }
    int objectCount() override { return 40; }
    int playerCount() override { return 2; }
    bool opponentsFinishable(int, int) override { return false; }
    bool classicFamily() override { return true; }

    RuleRecord record;
    NextPiece pieces[2];
    SimCell grid[128];
};

// Copies the table bytes into a row of its own; the table entry must hold at least sizeof
// row.bytes bytes.
Nubi::GameMode::ComParameterRow rowOf(int style, int level)
{
    Nubi::GameMode::ComParameterRow row;
    std::memcpy(row.bytes, Nubi::GameMode::comParameterBytes(style, level), sizeof row.bytes);
    return row;
}

// The player and its score point at each other, so an object of this type must stay where it was
// built. The player is declared first because the score's constructor takes its address.
struct ScoredPlayer {
    ScoredPlayer() : player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord()), score(nullptr, &player)
    {
        player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
        player.score = &score;
    }
    Nubi::Player::RulesPlayer player;
    Nubi::Score::Base score;
};

// The think is started once, outside the timing; each iteration then rates one placement, going
// round 6 columns times 4 indices, 24 in all.
void BM_PlacementRated(benchmark::State& state)
{
    ScoredPlayer scored;
    BenchSource src;
    Nubi::Think::Base think(src, rowOf(0, static_cast<int>(state.range(0))), 1, 1, 0, 8, 16, &scored.player);
    think.startThink(0);
    int column = 1, index = 1;
    uint64_t rated = 0;
    for (auto _ : state) {
        // Only placements that rate as true are counted, so the rate can be lower than the
        // iterations per second.
        if (think.ratePlacement(column, index)) ++rated;
        if (++index > 4) {
            index = 1;
            if (++column > 6) column = 1;
        }
    }
    state.counters["placements"] = benchmark::Counter(static_cast<double>(rated), benchmark::Counter::kIsRate);
}
// Level 5 rates the shape only; level 9 adds the chain-reserve search.
BENCHMARK(BM_PlacementRated)->Arg(5)->Arg(9)->Repetitions(5);

// Each iteration stops the previous think and starts anew, so a finished decision is not carried
// into the next one.
void BM_Level9Decision(benchmark::State& state)
{
    ScoredPlayer scored;
    BenchSource src;
    Nubi::Think::Base think(src, rowOf(0, 9), 1, 1, 0, 8, 16, &scored.player);
    uint64_t decisions = 0;
    const uint32_t before = think.placementsTried();
    for (auto _ : state) {
        think.stopThink();
        think.startThink(0);
        think.thinkToDecision();
        benchmark::DoNotOptimize(think.hasDecision());
        ++decisions;
    }
    // The unsigned difference leaves out placements tried before the loop and stays right if the
    // counter wraps once.
    state.counters["placements_per_decision"] =
        static_cast<double>(think.placementsTried() - before) / static_cast<double>(decisions ? decisions : 1);
}
BENCHMARK(BM_Level9Decision)->Unit(benchmark::kMillisecond);

// Seeds count up from 1, so each pair of levels plays the same three seeds.
void BM_ComMatch(benchmark::State& state)
{
    const int levelA = static_cast<int>(state.range(0));
    const int levelB = static_cast<int>(state.range(1));
    uint64_t frames = 0;
    double seconds = 0.0;
    uint32_t seed = 1;
    for (auto _ : state) {
        Nubi::HeadlessMatch::Config config;
        config.players = 2;
        config.computers = 2;
        config.seed = seed++;
        config.gamesPerSet = 1;
        // 18000 frames, five minutes of play, bound a match that nobody wins.
        config.frameLimit = 60 * 60 * 5;
        config.comLevels[0] = levelA;
        config.comLevels[1] = levelB;
        const auto start = std::chrono::steady_clock::now();
        const Nubi::HeadlessMatch::Result r = Nubi::HeadlessMatch::run(config);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += r.frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
    // Game seconds over measured seconds: 18000 frames run in 0.5 s are 300 / 0.5 = 600 times real
    // time.
    state.counters["times_real_time"] = seconds > 0 ? static_cast<double>(frames) / 60.0 / seconds : 0.0;
}
BENCHMARK(BM_ComMatch)->Args({9, 9})->Args({7, 7})->Args({3, 3})->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
