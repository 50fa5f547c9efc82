// The pre-game settings screen: its load and bind (states 0 and 1: both projects, the
// character pictures, the texts, the button guide, the stage and the 67 controls bound) with
// the archives in the archive cache, and one frame of the eight-player layout at rest on the
// main page, as CPU time. Run in the build folder, where the asset root is.

#include <cstring>

#include "match/MatchSetup.h"
#include "runtime/PlayerTable.h"
#include "rules/RuleOptions.h"
#include "runtime/SceneId.h"
#include "setup/PreGameSettingTask.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

void rosterOfEight()
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    std::memset(&matchRoster, 0, sizeof matchRoster);
    std::memset(&playerTable, 0, sizeof playerTable);
    matchSettings.sceneKind = SceneKind::Roster;
    matchSettings.rule = 1;
    matchRoster.entrantCount = 8;
    matchRoster.computerCount = 6;
    rosterFillNames();
    rosterSetDefaultCharacters();
}

void BM_PreGameLoadAndBindCached(benchmark::State& state)
{
    MenuHarness harness(8, 7);
    rosterOfEight();
    auto* warm = new PreGameSettingTask(nullptr);
    harness.adopt(warm);
    harness.frames(2);
    if (!warm->commonPlayer || !warm->layoutPlayer) {
        state.SkipWithError("the layouts did not load (run in the build folder)");
        return;
    }
    TaskBase::kill(warm);
    harness.frame();
    for (auto _ : state) {
        auto* screen = new PreGameSettingTask(nullptr);
        harness.adopt(screen);
        benchMenuFrame();
        benchMenuFrame();
        state.PauseTiming();
        TaskBase::kill(screen);
        benchMenuFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreGameLoadAndBindCached)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PreGameEightPlayerFrame(benchmark::State& state)
{
    MenuHarness harness(8, 7);
    rosterOfEight();
    auto* screen = new PreGameSettingTask(nullptr);
    harness.adopt(screen);
    if (!harness.runUntil([&] { return screen->state == PreGameSettingTask::kInput; }, 120)) {
        state.SkipWithError("the screen did not open");
        return;
    }
    harness.frames(60);
    for (auto _ : state) benchMenuFrame();
}
BENCHMARK(BM_PreGameEightPlayerFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
