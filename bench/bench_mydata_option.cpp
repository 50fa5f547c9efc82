// The option screen: a frame at rest on each tab while a row is edited (the CPU time of one
// task pass and the blocks left on the game's heaps after it, which must stay 0; at most
// 0.3 ms), and one value step on the key-layout row with what it redraws (the value's picture
// and the help line; at most 0.1 ms). Run in the build folder, where the asset root is.

#include "mydata/MydataOptionTask.h"
#include "mydata/MydataRowTab.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kLeft = 0x20, kRight = 0x10;

void tap(MenuHarness& harness, uint32_t button)
{
    harness.hold(0, button);
    harness.frame();
    harness.release(0, button);
    harness.frames(120);
}

// The screen built, the tab shown (key layout when `keys`) and its rows entered; 600 more
// frames so that every looping animation has passed.
MydataOptionTask* editing(MenuHarness& harness, bool keys)
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerSaveReset(&playerTable.entries[0].game);
    auto* screen = new MydataOptionTask(nullptr);
    harness.adopt(screen);
    if (!harness.runUntil([&] { return screen->state == OutgameTask::kStateInput && !screen->pressPending; }, 600))
        return nullptr;
    harness.frames(120);
    if (keys) tap(harness, kLeft);
    tap(harness, kDecide);
    harness.frames(600);
    return screen->tabSelectMode ? nullptr : screen;
}

void restingFrames(benchmark::State& state, bool keys)
{
    MenuHarness harness(5, 2);
    if (!editing(harness, keys)) {
        state.SkipWithError("the screen did not come to rest (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}

void BM_OptionBasicSettingsAtRest(benchmark::State& state) { restingFrames(state, false); }
BENCHMARK(BM_OptionBasicSettingsAtRest)->Unit(benchmark::kMicrosecond);

void BM_OptionKeyLayoutAtRest(benchmark::State& state) { restingFrames(state, true); }
BENCHMARK(BM_OptionKeyLayoutAtRest)->Unit(benchmark::kMicrosecond);

// One step right on the key-layout row (wrapping through the nine layouts): the new value,
// its picture and the help line that names it.
void BM_OptionValueStep(benchmark::State& state)
{
    MenuHarness harness(5, 2);
    MydataOptionTask* screen = editing(harness, true);
    if (!screen) {
        state.SkipWithError("the screen did not come to rest (run in the build folder)");
        return;
    }
    MydataRowTab* tab = screen->currentRowTab();
    Input::InputPlayerState& input = Input::inputPlayerStates[menuInputPlayer];
    for (auto _ : state) {
        input.held = 0;
        tab->stepFocusedRow();  // nothing held: a fresh press may wrap
        input.held = input.repeat = kRight;
        tab->stepFocusedRow();
        tab->refreshRowTexts();
        tab->updateHelpText();
        input.held = input.repeat = 0;
    }
    state.counters["rows_changed"] = screen->rowsChanged;
}
BENCHMARK(BM_OptionValueStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
