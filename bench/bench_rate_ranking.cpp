// The rate ranking screen with four full tabs (the kit's scripted ranking): a tab change as
// CPU time (the five rows, their texts and icon codes, the tab labels, the count and the
// message redrawn; the rows' new icons are read one a frame after it), the tab change with
// the frames that read those icons, and one frame at rest with the blocks taken from the
// game's heaps per frame (0 at rest). Run in the build folder, where the asset root is.

#include <cstring>

#include "graphic/Fade.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "ranking/InternetRateRankingTask.h"
#include "ranking/RateRankingKit.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"
#include "BenchMenuFrame.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

namespace {

using namespace rate_ranking_kit;

constexpr int32_t kRegion = 100;

// The screen shown with its four lists, or null.
struct ShownRanking {
    MenuHarness harness{5, 25};
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed{&network};
    ListRanking ranking;
    ListBuffer buffer;
    InternetRateRankingTask* screen = nullptr;

    ShownRanking()
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
        playerTable.entries[0].net.hometownRegion = kRegion;
        menuResumeState = MenuResumeState{};
        fadeLevel = 0.0f;
        if (!network.connect(NetworkManager::kConnectionInternet)) return;
        for (int i = 0; i < 10 && network.phase != NetworkManager::kPhaseRunning; ++i) network.update();
        ranking.serve(servedId(0, false), players(20, 1), -1, 2000000);
        ranking.serve(servedId(0, true), players(20, 41), 10, 2000000);
        ranking.serve(servedId(kRegion, false), players(20, 1, kRegion), -1, 42);
        ranking.serve(servedId(kRegion, true), players(20, 5, kRegion), 3, 42);
        buffer.handTo(network.rankingList);
        network.rankingList->ranking = &ranking;
        harness.afterTasks = [this] { network.update(); };
        auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        harness.adopt(seq);
        harness.frames(2);
        seq->requestScreen(26);
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        const bool shown = harness.runUntil(
            [&] {
                screen = dynamic_cast<InternetRateRankingTask*>(seq->currentScreen());
                return screen && screen->screenShown && screen->inputEnabled && !screen->pressPending;
            },
            600);
        if (!shown) screen = nullptr;
        else harness.frames(120);
    }
};

bool opened(const ShownRanking& shown, benchmark::State& state)
{
    if (!shown.screen) state.SkipWithError("the ranking did not open (run in the build folder)");
    return shown.screen != nullptr;
}

void BM_RateRankingTabChange(benchmark::State& state)
{
    ShownRanking shown;
    if (!opened(shown, state)) return;
    for (auto _ : state) shown.screen->changeTab(1);
}
BENCHMARK(BM_RateRankingTabChange)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_RateRankingTabChangeWithItsIconFrames(benchmark::State& state)
{
    ShownRanking shown;
    if (!opened(shown, state)) return;
    for (auto _ : state) {
        shown.screen->changeTab(1);
        for (int frame = 0; frame < InternetRateRankingTask::kRows; ++frame) {
            shown.network.update();
            benchMenuFrame();
        }
    }
}
BENCHMARK(BM_RateRankingTabChangeWithItsIconFrames)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_RateRankingFrameAtRest(benchmark::State& state)
{
    ShownRanking shown;
    if (!opened(shown, state)) return;
    const long before = benchLiveBlocks();
    int64_t frames = 0;
    for (auto _ : state) {
        shown.network.update();
        benchMenuFrame();
        ++frames;
    }
    state.counters["blocks_per_frame"] =
        benchmark::Counter(static_cast<double>(benchLiveBlocks() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_RateRankingFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
