// Character select: its step 0 (both projects, the background, the button guide and the 57
// layers built) with the archives in the archive cache, and one frame of the eight-player
// layout at rest in the character phase, as CPU time. Run in the build folder, where the
// asset root is.

#include <cstring>

#include "graphic/DrawList.h"
#include "match/MatchSetup.h"
#include "runtime/FileArchive.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "setup/CharacterSelect.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

void frame() { benchMenuFrame(); }

void rosterOfEight()
{
    std::memset(&matchSettings, 0, sizeof matchSettings);
    std::memset(&matchRoster, 0, sizeof matchRoster);
    std::memset(&playerTable, 0, sizeof playerTable);
    matchSettings.sceneKind = SceneKind::Roster;
    matchRoster.entrantCount = 8;
    matchRoster.computerCount = 6;
    rosterFillNames();
    rosterSetDefaultCharacters();
}

void BM_CharaSelectStepZeroCached(benchmark::State& state)
{
    MenuHarness harness(7, 5);
    rosterOfEight();
    // One screen first, so the archives are in the cache.
    auto* warm = new CharacterSelect(nullptr);
    harness.adopt(warm);
    harness.frame();
    if (!warm->iconPlayer || !warm->layoutPlayer) {
        state.SkipWithError("the layouts did not load (run in the build folder)");
        return;
    }
    TaskBase::kill(warm);
    harness.frame();
    for (auto _ : state) {
        auto* screen = new CharacterSelect(nullptr);
        harness.adopt(screen);
        frame();
        state.PauseTiming();
        TaskBase::kill(screen);
        frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CharaSelectStepZeroCached)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CharaSelectEightPlayerFrame(benchmark::State& state)
{
    MenuHarness harness(7, 5);
    rosterOfEight();
    auto* screen = new CharacterSelect(nullptr);
    harness.adopt(screen);
    if (!harness.runUntil([&] { return screen->step == CharacterSelect::kStepCharacters; }, 120)) {
        state.SkipWithError("the screen did not open");
        return;
    }
    harness.frames(60);
    // The phase's clock is kept from running out while the frames are measured.
    for (auto _ : state) {
        screen->startTime = 0x7FFFFFFFFFFFLL;
        frame();
    }
}
BENCHMARK(BM_CharaSelectEightPlayerFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
