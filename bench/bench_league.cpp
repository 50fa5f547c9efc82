// The league screen: a frame at rest after its layers came in (the CPU time of one task pass,
// the allocations of 600 such frames and the blocks left on the game's heaps, both of which
// must stay 0), and the same with its rule
// popup open, with the online test kit standing for the service. Run in the build folder,
// where the asset root is.

#include "menu/PopupController.h"
#include "ranking/InternetPuzzleLeagueTask.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The kit's service connected, a returning player, and the screen at rest (its popup open
// when asked); null when it did not get there.
InternetPuzzleLeagueTask* leagueAtRest(MenuHarness& harness, support::ScriptedNetworkManager& network, bool popup)
{
    if (!network.connect(NetworkManager::kConnectionInternet)) return nullptr;
    for (int i = 0; i < 10 && network.phase != NetworkManager::kPhaseRunning; ++i) network.update();
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.entries[0].game.noticeBits = InternetPuzzleLeagueTask::kNoticeBit;
    playerTable.entries[0].game.profileFlags = 5;
    auto* screen = new InternetPuzzleLeagueTask(nullptr);
    harness.adopt(screen);
    const auto settled = [&] {
        return screen->state == OutgameTask::kStateInput && screen->inputEnabled && screen->inOut == -1 &&
               !screen->pressPending;
    };
    bool rest = harness.runUntil(settled, 600);
    if (rest && popup) {
        screen->showPopup(InternetPuzzleLeagueTask::kPopupRule);
        rest = harness.runUntil(
            [&] { return screen->popupEntered && screen->currentPopup() && !screen->currentPopup()->animating; }, 600);
    }
    // One more pass of every looping layer, so nothing is made for the first time later.
    harness.frames(120);
    return rest ? screen : nullptr;
}

void leagueFrames(benchmark::State& state, bool popup)
{
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed(&network);
    MenuHarness harness(5, 25);
    InternetPuzzleLeagueTask* screen = leagueAtRest(harness, network, popup);
    if (!screen) {
        state.SkipWithError("the league screen did not come to rest (run in the build folder)");
        return;
    }
    // Ten seconds of frames counted apart from the timed loop, whose own start the
    // benchmark library allocates for.
    const uint64_t allocations = memThreadAllocations();
    for (int frame = 0; frame < 600; ++frame) {
        benchMenuFrame();
        network.update();
    }
    state.counters["allocations_600_frames"] = double(memThreadAllocations() - allocations);
    const long before = benchLiveBlocks();
    for (auto _ : state) {
        benchMenuFrame();
        network.update();
    }
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}

void BM_LeagueScreenAtRest(benchmark::State& state) { leagueFrames(state, false); }
BENCHMARK(BM_LeagueScreenAtRest)->Unit(benchmark::kMicrosecond);

void BM_LeagueRulePopupAtRest(benchmark::State& state) { leagueFrames(state, true); }
BENCHMARK(BM_LeagueRulePopupAtRest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
