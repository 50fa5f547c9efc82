// The player screen: building the decoration choice lists (at most 20 us), a frame at rest on
// each tab (the blocks left on the game's heaps after it must stay 0), and a row step with the
// frame after it, which lays out the part's name or moves the thumbnail (at most 0.3 ms).
// Run in the build folder, where the asset root is.

#include "mydata/MydataPlayerTask.h"
#include "mydata/MydataPlayer_DecorateTab.h"
#include "mydata/MydataPlayer_IconTab.h"
#include "presentation/DecoChoiceLists.h"
#include "runtime/DownloadContent.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void BM_DecoBuildChoiceLists(benchmark::State& state)
{
    Nubi::P2P::DecoChoiceLists lists;
    for (auto _ : state) {
        Nubi::P2P::decoBuildChoiceLists(&lists);
        benchmark::DoNotOptimize(lists.music);
    }
    Nubi::P2P::decoFreeChoiceLists(&lists);
}
BENCHMARK(BM_DecoBuildChoiceLists)->Unit(benchmark::kMicrosecond);

struct Player {
    Player()
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        playerSaveReset(&playerTable.entries[0].game);
    }
    ~Player() { std::memset(&playerTable, 0, sizeof playerTable); }
};

// The screen on `tab` with its rows entered, after 600 idle frames.
MydataPlayerTask* atRest(MenuHarness& harness, int tab)
{
    auto* screen = new MydataPlayerTask(nullptr);
    harness.adopt(screen);
    auto rest = [&] { return screen->state == OutgameTask::kStateInput && !screen->pressPending; };
    if (!harness.runUntil(rest, 600)) return nullptr;
    for (int t = 0; t < tab; ++t) {
        screen->switchTab(true);
        if (!harness.runUntil(rest, 600)) return nullptr;
    }
    screen->onButton(MydataPlayerTask::kButtonKindDecide, 0);
    harness.frames(600);
    return screen;
}

void restingFrames(benchmark::State& state)
{
    Player player;
    MenuHarness harness(5, 2);
    if (!atRest(harness, int(state.range(0)))) {
        state.SkipWithError("the screen did not come to rest (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}
void BM_PlayerTabAtRest(benchmark::State& state) { restingFrames(state); }
BENCHMARK(BM_PlayerTabAtRest)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One step of a row's value and the frame after it: on the icon tab the picture row (a new
// name laid out, the next icon asked for once the last has arrived), on the decoration tab the
// stage row (the thumbnail's picture).
void BM_PlayerRowStep(benchmark::State& state)
{
    Player player;
    MenuHarness harness(5, 2);
    const int tab = int(state.range(0));
    MydataPlayerTask* screen = atRest(harness, tab);
    if (!screen) {
        state.SkipWithError("the screen did not come to rest (run in the build folder)");
        return;
    }
    MydataRowTab* rows = screen->currentRowTab();
    const int row = tab == 0 ? 1 : 0;
    screen->cursor = row;
    screen->wrapAllowed = 1;
    for (auto _ : state) {
        rows->rows[row].value = rows->stepValue(row, true);
        screen->wrapAllowed = 1;
        benchMenuFrame();
    }
}
BENCHMARK(BM_PlayerRowStep)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
