// Replay speed: converting a whole block between byte orders (target at most 100 us) and
// building the block at the end of a match (`finish`, target at most 1 ms).

#include "formats/ReplayWriter.h"
#include "online/MatchSettings.h"
#include "online/ReplayFormat.h"
#include "match/ReplayRecord.h"
#include "runtime/SceneId.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

using namespace Nubi::Replay;

// The generator has a fixed seed, so every run measures the same bytes: 40 games of four players
// with 1200 input frames each and 20 random events. About one frame in 16 carries a random 7-bit
// input and the rest are zero.
std::vector<uint8_t> busyBlock()
{
    Formats::ReplaySpec spec;
    spec.header.playerCount = 4;
    std::mt19937 rng(1);
    for (int g = 0; g < 40; ++g) {
        Formats::ReplayGameSpec game;
        for (int p = 0; p < 4; ++p)
            for (int f = 0; f < 1200; ++f) game.frames[p].push_back(uint8_t(rng() % 16 == 0 ? rng() & 0x7F : 0));
        for (int e = 0; e < 20; ++e) game.events.push_back(rng());
        spec.games.push_back(game);
    }
    return Formats::buildReplay(spec);
}

void BM_ConvertWholeBlock(benchmark::State& state)
{
    std::vector<uint8_t> block = busyBlock();
    ReplayByteOrder order = ReplayByteOrder::Native;
    // The conversion works in place on the block the previous pass left, so the order passed must
    // alternate with it: Native, then Stored, then Native again.
    for (auto _ : state) {
        convertReplayByteOrder(block.data(), block.size(), order);
        order = order == ReplayByteOrder::Native ? ReplayByteOrder::Stored : ReplayByteOrder::Native;
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_ConvertWholeBlock)->Unit(benchmark::kMicrosecond);

// A recorder filled close to its limits: four players, many games, events in every game.
void BM_Finish(benchmark::State& state)
{
    // The settings are global, so they are put back at the end, after the recorder is destroyed.
    const MatchSettings saved = matchSettings;
    matchSettings.playerCount = 4;
    matchSettings.sceneKind = SceneKind::Versus;
    auto recorder = std::make_unique<Record>(nullptr);
    recorder->beginMatch();
    std::mt19937 rng(2);
    ReplayPlayerFacts facts;
    for (int s = 0; s < 4; ++s) facts.slots[s] = {1, uint8_t(s == 0), 0, 1, 4, s, 3000, 5, 20, 0};
    // The first game follows straight from beginMatch; only later ones call beginGame. Filling
    // stops before 30 games if the recorder stops recording.
    for (int g = 0; g < 30 && recorder->isRecording(); ++g) {
        if (g) recorder->beginGame();
        for (int f = 0; f < 3000; ++f)
            for (int s = 0; s < 4; ++s) recorder->recordInput(s, uint8_t(rng() % 12 == 0 ? rng() & 0x7F : 0));
        // Event e = 7 becomes {350, 340, 3, 7, 2, 3, 7}; the last event starts its record with
        // 1950, below the 3000 frames played.
        for (int e = 0; e < 40; ++e) recorder->logEvent({e * 50, e * 50 - 10, e % 4, e, e % 5, 3, e % 8});
        recorder->endGame(facts);
    }
    for (auto _ : state) {
        recorder->finish(facts);
        benchmark::DoNotOptimize(recorder->replayData());
    }
    recorder.reset();
    matchSettings = saved;
}
BENCHMARK(BM_Finish)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
