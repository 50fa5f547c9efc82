// The main menu: its construction inside a running menu sequence with the archives in the
// archive cache, and one frame of the menu at rest (panels settled, help text shown, no
// greeting waiting) as CPU time, with the number of message-window layouts per frame (0 at
// rest). Run in the build folder, where the asset root is.

#include <cstring>

#include "graphic/Fade.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

namespace {

void quietPlayer()
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;  // no notice popup
    menuResumeState = MenuResumeState{};
    fadeLevel = 0.0f;
}

void BM_MainMenuConstructionCached(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    quietPlayer();
    auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    harness.adopt(seq);
    harness.frame();
    if (!seq->currentScreen() || !seq->currentScreen()->scenePlayer) {
        state.SkipWithError("the layout did not load (run in the build folder)");
        return;
    }
    for (auto _ : state) {
        auto* menu = new MainMenuTask(seq, seq->textManagers);
        state.PauseTiming();
        TaskBase::kill(menu);
        benchMenuFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainMenuConstructionCached)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MainMenuFrameAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    quietPlayer();
    auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    harness.adopt(seq);
    auto* menu = dynamic_cast<MainMenuTask*>(seq->currentScreen());
    if (!menu || !harness.runUntil([&] { return menu->state == OutgameTask::kStateInput && menu->introDone; }, 120)) {
        state.SkipWithError("the main menu did not open");
        return;
    }
    harness.frames(180);
    const uint32_t layoutsBefore = menu->messageLayouts;
    int64_t frames = 0;
    for (auto _ : state) {
        benchMenuFrame();
        ++frames;
    }
    state.counters["relayouts_per_frame"] =
        benchmark::Counter(static_cast<double>(menu->messageLayouts - layoutsBefore) / static_cast<double>(frames));
}
BENCHMARK(BM_MainMenuFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
