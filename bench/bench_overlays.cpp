// The cabinet overlays: one frame of all of them together at rest (system display with its
// two text boxes, information banner, life-and-timer display with every part active, two
// idle system dialogs), as CPU time per frame and the blocks taken from the game's heaps
// while timing; and the frame time while the asset preload reads its 220 files, against
// frames without it, at the 99th percentile (frames paced every 2 ms, so that the reads
// run beside them as in the game). Run in the build folder, where the asset root is.

#include "BenchMenuFrame.h"
#include "online/ArcadePlayState.h"
#include "cabinet/CabinetStartup.h"
#include "cabinet/LifeTimerDisp.h"
#include "cabinet/TrickDisp.h"
#include "cabinet/Vyn3PreloadTask.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/MessageManager.h"
#include "runtime/FileArchive.h"
#include "support/MenuHarness.h"
#include "support/TempAssetRoot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <time.h>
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
    // What ran: the gauge in its loop (TerminationState::Loop, 3) and the prompt shown.
    state.counters["gauge_state"] = static_cast<double>(lives->terminationState());
    state.counters["prompt_shown"] = display->isPressStartShown() ? 1 : 0;
}
BENCHMARK(BM_OverlaysAtRest)->Unit(benchmark::kMicrosecond);

// A frame every 2 ms: shorter than the game's 16.7, but long enough for the file thread to
// finish a read of the list's sizes within a frame or two, as it does in the game.
constexpr auto kFramePeriod = std::chrono::microseconds(2000);

// The main thread's CPU time in microseconds (its system calls included, time spent
// waiting for a core left out).
double threadCpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct FrameTimes {
    std::vector<double> wall;  // busy time of each frame, microseconds
    std::vector<double> cpu;   // the main thread's CPU time of each frame, microseconds
};

// The busy times of `frames` paced frames, or until `until` is false.
template <typename Until>
FrameTimes frameTimes(int frames, Until until)
{
    FrameTimes times;
    for (int i = 0; i < frames && until(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMicros();
        benchMenuFrame();
        times.cpu.push_back(threadCpuMicros() - cpuStart);
        times.wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_until(start + kFramePeriod);
    }
    return times;
}

double percentile99(std::vector<double> times)
{
    if (times.empty()) return 0.0;
    std::sort(times.begin(), times.end());
    return times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

// The preload's frames against idle frames, over the asset root in the working folder.
void preloadFramePace(benchmark::State& state)
{
    double withP99 = 0.0, withoutP99 = 0.0, withCpuP99 = 0.0, withoutCpuP99 = 0.0, frames = 0.0;
    int32_t reached = 0;
    for (auto _ : state) {
        MenuHarness harness(5, 3);
        const FrameTimes without = frameTimes(600, [] { return true; });
        auto* task = new Vyn3PreloadTask(nullptr);
        TaskHandle handle;
        handle.set(task);
        const FrameTimes with = frameTimes(20000, [&] {
            if (!handle.get()) return false;
            reached = task->index();
            return true;
        });
        handle.reset();
        withP99 = percentile99(with.wall);
        withoutP99 = percentile99(without.wall);
        withCpuP99 = percentile99(with.cpu);
        withoutCpuP99 = percentile99(without.cpu);
        frames = static_cast<double>(with.wall.size());
    }
    state.counters["p99_us_preloading"] = withP99;
    state.counters["p99_us_idle"] = withoutP99;
    state.counters["p99_added_us"] = withP99 - withoutP99;
    // The same in the main thread's CPU time: what the preload itself costs a frame, apart
    // from waits for a core on a busy machine.
    state.counters["p99_cpu_added_us"] = withCpuP99 - withoutCpuP99;
    state.counters["preload_frames"] = frames;
    // The last index the task was at: 220 when every read finished.
    state.counters["index_reached"] = reached;
}

void BM_PreloadFramePace(benchmark::State& state)
{
    // 220 files of 256 KiB: more than the game's own list (about 11 MB, the largest file
    // about 1 MB), so the reads weigh more than they do in the game.
    TempAssetRoot root;
    char path[128];
    const std::vector<uint8_t> bytes = patternBytes(256 * 1024, 7);
    for (int i = 0; i < Vyn3PreloadTask::kFileCount; ++i)
        if (Vyn3PreloadTask::path(i, path, sizeof path)) root.write(path, bytes);
    preloadFramePace(state);
}
BENCHMARK(BM_PreloadFramePace)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same over the generated asset root itself: the game's own files, read to the end of
// the list (or to the first file the root lacks: "index_reached").
void BM_PreloadFramePaceGeneratedRoot(benchmark::State& state)
{
    char path[128];
    if (!Vyn3PreloadTask::path(0, path, sizeof path) || !fileExists(path, 0)) {
        state.SkipWithError("no generated asset root here (run in the build folder)");
        return;
    }
    preloadFramePace(state);
}
BENCHMARK(BM_PreloadFramePaceGeneratedRoot)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
