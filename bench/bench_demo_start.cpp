// The attract demo's match scene from its making until its first game plays, as the attract
// cycle enters it: frames paced at 60 a second, the reads ahead delivered by the frame's pump
// as the frame loop delivers them (never waited for), the archive cache empty as after the
// title, the textures made on the headless OpenGL device. The longest single frame of the
// game thread's work (wall clock) is the figure: the player sees it as a stall while the
// demo comes in (the set-up's making of textures and layouts, once its reads are in).
// Counter: the frames it took. In the game an archive a frame opens itself costs that frame
// more than here: the frame hands the screen to the loading-time thread for the read and
// waits for its frame to end, which this program has no part of. Run in the build folder,
// where the asset root is.

#include "../tests/presentation/RecordingGraphic.h"
#include "BenchMatchScene.h"
#include "BenchMenuFrame.h"

#include "graphic/DrawList.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "presentation/PresentGfx.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/TaskBase.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The demo of `rule` (1 classic, 0 Blaze) from the scene's making to its first game in
// play, each frame's work given to `onFrame` in milliseconds; false when it never got there.
template <typename OnFrame>
bool enterDemo(int rule, OnFrame onFrame)
{
    benchSystemsUp();
    matchSetupAttractDemo(AttractDescriptor{rule, 2});
    bool started = sceneSwitchStart(SceneId::Match2P);
    bool inPlay = false;
    for (int f = 0; started && f < 1200 && !inPlay; ++f) {
        const auto start = std::chrono::steady_clock::now();
        benchGameFrame();
        const auto end = std::chrono::steady_clock::now();
        onFrame(std::chrono::duration<double, std::milli>(end - start).count());
        inPlay = benchSceneInPlay();
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    }
    drawListClearHeads();
    benchSystemsDown();
    return inPlay;
}

void BM_DemoLongestOpeningFrame(benchmark::State& state)
{
    BenchDevice device;
    if (!device.open) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    const int rule = static_cast<int>(state.range(0));
    // A first entry brings the files into the system's cache, as the attract cycle's earlier
    // screens and demos have.
    enterDemo(rule, [](double) {});
    double frames = 0;
    for (auto _ : state) {
        double longest = 0;
        int count = 0;
        const bool inPlay = enterDemo(rule, [&](double ms) {
            longest = std::max(longest, ms);
            ++count;
        });
        state.SetIterationTime(longest / 1000.0);
        frames += count;
        if (!inPlay) {
            state.SkipWithError("the demo did not reach play (run in the build folder)");
            break;
        }
    }
    setPresentGfx(nullptr);
    const double n = static_cast<double>(state.iterations());
    if (n > 0) state.counters["frames"] = frames / n;
}
BENCHMARK(BM_DemoLongestOpeningFrame)->Arg(1)->Arg(0)->ArgName("rule")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
