/*
 * Times three parts of the rules code without playing a match: colour sequences, the garbage gauge
 * and the making of pieces. Each benchmark builds its objects by hand and repeats one operation in
 * the timed loop. The first needs a running task system, with a manager and a mode under one scene
 * task; the other two pass null as the parent and use a player with default rules.
 */
#include <cstddef>
#include "match/NubiManager.h"
#include "rules/ColorBuf.h"
#include "rules/GameMode.h"
#include "rules/Next.h"
#include "rules/OjamaGauge.h"
#include "rules/RulesPlayer.h"
#include "runtime/TaskBase.h"

#include <benchmark/benchmark.h>

namespace {

class SceneTask : public TaskBase {
public:
    SceneTask() : TaskBase(0, nullptr) {}
};

// Every colour sequence of a classic game start: the colour order and three sequences.
void BM_ClassicGameColourSequences(benchmark::State& state)
{
    // The task system has to be up before the first task is made, and it is shut down only after
    // the loop.
    taskSystemInit();
    auto* scene = new SceneTask();
    auto* manager = new Nubi::Manager(scene, 1, 2);
    new Nubi::GameMode::Nubi2Mode(scene);
    manager->setupRuleRecord();
    uint32_t seed = 1;
    // The seed changes on every pass, so the time covers many different sequences instead of one
    // repeated case.
    for (auto _ : state) {
        manager->setSeed(seed++);
        manager->resetColourBuffers();
        benchmark::DoNotOptimize(manager->getColourBuffer(0)->sequences);
    }
    taskSystemTerm();
}
BENCHMARK(BM_ClassicGameColourSequences);

// One gauge frame with garbage from all eight sources on the move.
void BM_GaugeStepEightSources(benchmark::State& state)
{
    Nubi::Player::RulesPlayer player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord());
    Nubi::OjamaGauge::NubiOjamaGaugeBase gauge(nullptr, &player, true, 3);
    // Source s gets 100 + s, so the eight sources hold 100 to 107, 828 in total.
    for (int s = 0; s < 8; ++s) {
        gauge.addIncoming(s, 100 + s);
        gauge.settleIncoming(s, true);
        gauge.setHold(s, false);
    }
    for (auto _ : state) {
        // The player's frame number moves on before each recount and step, as one new frame per
        // pass.
        ++player.frame;
        gauge.recount(-1, true);
        gauge.step();
        benchmark::DoNotOptimize(gauge.icons);
    }
}
BENCHMARK(BM_GaugeStepEightSources);

// Making one piece of four with colour corrections.
void BM_NextMakePiece(benchmark::State& state)
{
    Nubi::Player::RulesPlayer player(0, 0, 0, Nubi::GameMode::blazeDefaultRuleRecord());
    Nubi::ColorBuf::Base buffer(nullptr);
    Nubi::Next::Normal queue(nullptr, &player);
    queue.setColourBuffer(&buffer);
    const uint32_t shapes[16] = {0x404, 0x402, 0x401, 0x200, 0x301, 0x404, 0x402, 0x401,
                                 0x200, 0x301, 0x404, 0x402, 0x401, 0x200, 0x301, 0x403};
    queue.setShapeList(shapes);
    NextPiece piece;
    for (auto _ : state) {
        queue.makePiece(piece);
        benchmark::DoNotOptimize(piece);
    }
}
BENCHMARK(BM_NextMakePiece);

} // namespace

BENCHMARK_MAIN();
