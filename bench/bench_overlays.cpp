// The cabinet overlays: one frame of all of them together at rest (system display with its
// two text boxes, information banner, life-and-timer display with every part active, two
// idle system dialogs), as CPU time per frame and the blocks taken from the game's heaps
// while timing; and the frame time while the asset preload reads its 220 files, against
// frames without it, at the 99th percentile. Run in the build folder, where the asset root
// is.

#include "BenchMenuFrame.h"
#include "cabinet/ArcadePlayState.h"
#include "cabinet/CabinetStartup.h"
#include "cabinet/LifeTimerDisp.h"
#include "cabinet/TrickDisp.h"
#include "cabinet/Vyn3PreloadTask.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/MessageManager.h"
#include "support/MenuHarness.h"
#include "support/TempAssetRoot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

void BM_OverlaysAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 3);
    Vyn3SystemDisp* display = vyn3SystemDispCreate();
    auto* banner = new TrickDisp(new MessageManager(nullptr, 0, 0));
    static ArcadePlayState play;
    play.lives = 3;
    play.playTimer = 3600.0f;
    auto* lives = new vyn3GameDisp::LifeTimerDisp(false, &play);
    lives->enableTimer();
    lives->enableMatchIcon();
    lives->enableTermination();
    lives->showLife();
    lives->openTermination();
    auto* owner = new TaskBase(1, nullptr);
    new vyn3SystemDlg::Vyn3SystemDialog(owner, 2);
    new vyn3SystemDlg::Vyn3SystemDialog(owner, 1);
    if (!display->scenePlayer() || !banner->scenePlayer() || !lives->hasLayouts()) {
        state.SkipWithError("the overlays' layouts did not load (run in the build folder)");
        return;
    }
    display->showPressStart(true, false);
    display->startTimer(20, 10);
    // Settled: the preload finished, the animations in their loops.
    for (int i = 0; i < 600; ++i) benchMenuFrame();
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_taken"] = static_cast<double>(benchLiveBlocks() - before);
    // What ran: the gauge in its loop (state 3) and the prompt shown.
    state.counters["gauge_state"] = lives->terminationState();
    state.counters["prompt_shown"] = display->isPressStartShown() ? 1 : 0;
}
BENCHMARK(BM_OverlaysAtRest)->Unit(benchmark::kMicrosecond);

// Frame times (microseconds) of `frames` frames, or until `until` is false.
template <typename Until>
std::vector<double> frameTimes(int frames, Until until)
{
    std::vector<double> times;
    for (int i = 0; i < frames && until(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchMenuFrame();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

double percentile99(std::vector<double> times)
{
    if (times.empty()) return 0.0;
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void BM_PreloadFramePace(benchmark::State& state)
{
    // 220 files of 256 KiB: about the size of the game's larger archives.
    TempAssetRoot root;
    char path[128];
    const std::vector<uint8_t> bytes = patternBytes(256 * 1024, 7);
    for (int i = 0; i < Vyn3PreloadTask::kFileCount; ++i)
        if (Vyn3PreloadTask::path(i, path, sizeof path)) root.write(path, bytes);
    double withP99 = 0.0, withoutP99 = 0.0, frames = 0.0;
    for (auto _ : state) {
        MenuHarness harness(5, 3);
        const std::vector<double> without = frameTimes(600, [] { return true; });
        auto* task = new Vyn3PreloadTask(nullptr);
        TaskHandle handle;
        handle.set(task);
        const std::vector<double> with = frameTimes(200000, [&] { return handle.get() != nullptr; });
        handle.reset();
        withP99 = percentile99(with);
        withoutP99 = percentile99(without);
        frames = static_cast<double>(with.size());
    }
    state.counters["p99_us_preloading"] = withP99;
    state.counters["p99_us_idle"] = withoutP99;
    state.counters["p99_added_us"] = withP99 - withoutP99;
    state.counters["preload_frames"] = frames;
}
BENCHMARK(BM_PreloadFramePace)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
