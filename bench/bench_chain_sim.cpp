#include "rules/ChainSimulate.h"
#include "rules/GameMode.h"
#include "rules/RuleTables.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <benchmark/benchmark.h>

namespace {

using Nubi::ChainSimulate::KeyResult;
using Nubi::ChainSimulate::NubiChainSimulateBase;
using Nubi::ChainSimulate::SimCell;

// Layouts of the twelve visible rows, top first: R G B Y colours 1 to 4.
constexpr const char* kFiveLinks[12] = {
    "......", "......", "......", ".B....", ".R....", "BR....",
    "RY....", "GR....", "GRR...", "YRB...", "GYB...", "GYR...",
};
constexpr const char* kTwelveLinks[12] = {
    "...Y..", ".GYG..", ".YYG..", ".BGR..", ".BYYY.", ".BGBR.",
    ".GBGG.", ".RYYG.", ".BGBY.", "BRGYYG", "RRBBRR", "BBGGGG",
};
// A field in the middle of a game: about forty blobs of four colours, pairs and triples.
constexpr const char* kMidGame[12] = {
    "......", "......", "......", "......", "...G..", ".Y.GB.",
    "RYBBRY", "RGYRRB", "GBYGYB", "GRBBYG", "YRRGGR", "BBYRGY",
};

struct Bench {
    Bench()
        : player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord()), score(nullptr, &player), sim(nullptr, &player)
    {
        player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
        player.score = &score;
    }

    // The cells of a layout, linked, every colour a candidate.
    void prepare(const char* const rows[12])
    {
        sim.setupGrid(8, 16, 2, 4);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 6; ++c) {
                const char ch = rows[r][c];
                const uint8_t kind = ch == 'R' ? 1 : ch == 'G' ? 2 : ch == 'B' ? 3 : ch == 'Y' ? 4 : 0;
                sim.cells[sim.cellIndex(c + 1, r + 3)].kind = kind;
            }
        sim.relinkAll(sim.getCells());
        sim.collectColours();
        for (int i = 0; i < 128; ++i) start[i] = sim.cells[i];
        candidates = sim.getCandidateCount();
        for (int i = 0; i < candidates; ++i) candidateList[i] = sim.getCandidates()[i];
    }

    void restore()
    {
        sim.loadCells(start);
        sim.setCandidateCount(candidates);
        for (int i = 0; i < candidates; ++i) sim.setCandidate(i, candidateList[i]);
    }

    Nubi::Player::RulesPlayer player;
    Nubi::Score::Base score;
    NubiChainSimulateBase sim;
    SimCell start[128];
    uint16_t candidateList[128] = {};
    int candidates = 0;
};

void runChain(benchmark::State& state, const char* const rows[12], int expected)
{
    Bench b;
    b.prepare(rows);
    int32_t garbage = 0, shape = 0;
    b.restore();
    if (b.sim.simulate(0, &garbage, &shape) != expected) {
        state.SkipWithError("layout does not chain as expected");
        return;
    }
    // The restore (BM_RestoreCells) is counted in: pausing the timer costs more than it.
    for (auto _ : state) {
        b.restore();
        benchmark::DoNotOptimize(b.sim.simulate(0, &garbage, &shape));
    }
}

// One simulation of a 5-link chain from its settled layout (target: 2 us).
void BM_SimulateFiveLinks(benchmark::State& state) { runChain(state, kFiveLinks, 5); }
BENCHMARK(BM_SimulateFiveLinks);

// One simulation of a 12-link chain (target: 5 us).
void BM_SimulateTwelveLinks(benchmark::State& state) { runChain(state, kTwelveLinks, 12); }
BENCHMARK(BM_SimulateTwelveLinks);

// The restore counted in the two benchmarks above, for comparison.
void BM_RestoreCells(benchmark::State& state)
{
    Bench b;
    b.prepare(kTwelveLinks);
    for (auto _ : state) {
        b.restore();
        benchmark::DoNotOptimize(b.sim.cells);
    }
}
BENCHMARK(BM_RestoreCells);

// The computer's rating of one move: a pair of two colours dropped onto a mid-game field,
// then the best key within two rows (target: 60 us).
void BM_FindBestKeyTwoColoursMidGame(benchmark::State& state)
{
    Bench b;
    b.prepare(kMidGame);
    KeyResult result;
    for (auto _ : state) {
        b.restore();
        b.sim.dropInto(3, 1, 2);
        b.sim.dropInto(4, 1, 3);
        benchmark::DoNotOptimize(b.sim.simulateCopy(&result));
    }
}
BENCHMARK(BM_FindBestKeyTwoColoursMidGame);

} // namespace

BENCHMARK_MAIN();
