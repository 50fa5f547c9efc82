// The frame loop: its own cost per frame with an empty scene, its pacing on the headless
// device over a minute of frames, and the time from opening the window to the first
// present. Run from the build folder (the asset root holds the shaders).
#include "graphic/Graphic.h"
#include "match/MatchSetup.h"
#include "platform/MainWindow.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/FrameTimeLog.h"
#include "runtime/Scene.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string dataDir()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static std::string dir = [] {
        char pattern[] = "/tmp/tumbalo-bench-frame-XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp") + "/";
    }();
    return dir;
}

bool openDevice(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!mainWindowCreate() || !graphicsDeviceCreate()) {
        state.SkipWithError("no headless OpenGL device");
        mainWindowDestroy();
        return false;
    }
    return true;
}

// One turn of the frame loop with the system up, no device (nothing drawn, no pacing) and
// the title scene's empty root task running: what the loop itself costs.
void BM_FrameLoopTurnEmptyScene(benchmark::State& state)
{
    VynTest::reset(dataDir().c_str());
    SystemInit();
    sceneSwitchStart(SceneId::Title);
    for (int i = 0; i < 4; ++i) frameLoopTurn();
    for (auto _ : state) {
        if (!frameLoopTurn()) {
            state.SkipWithError("the loop ended");
            break;
        }
    }
    SystemTerm();
    sceneSwitchEnabled = false;
    currentSceneTask = nullptr;
    vynShutdown();
}
BENCHMARK(BM_FrameLoopTurnEmptyScene)->Unit(benchmark::kMicrosecond);

// When each pace step really ended.
std::vector<uint64_t> paceEnds;

void paceAndNote(int frameMode, int flag)
{
    framePace(frameMode, flag);
    paceEnds.push_back(sysMonotonicUs());
}

// 3600 frames of the whole loop on the headless device: the period between pace steps.
void BM_HeadlessPacing3600(benchmark::State& state)
{
    if (!openDevice(state)) return;
    VynTest::reset(dataDir().c_str());
    SystemInit();
    sceneSwitchStart(SceneId::Title);
    constexpr int kFrames = 3600;
    std::vector<double> periods;
    periods.reserve(kFrames);
    paceEnds.reserve(kFrames + 8);
    Graphic::setWaitFrameHook(&paceAndNote);
    // Every frame's busy time and scene, to find the frames that overran and what ran in them.
    const std::string logPath = dataDir() + "frame_times.txt";
    frameTimeLog.open(logPath.c_str());
    for (auto _ : state) {
        paceEnds.clear();
        periods.clear();
        while (paceEnds.size() < size_t(kFrames) + 1) frameLoopTurn();
        for (size_t i = 1; i < paceEnds.size(); ++i) periods.push_back(double(paceEnds[i] - paceEnds[i - 1]) / 1000.0);
    }
    double sum = 0;
    for (double p : periods) sum += p;
    const double mean = sum / double(periods.size());
    std::vector<double> deviations;
    for (double p : periods) deviations.push_back(std::fabs(p - 68266.0 / 4096.0));
    std::sort(deviations.begin(), deviations.end());
    state.counters["mean_ms"] = mean;
    state.counters["p99_dev_ms"] = deviations[size_t(double(deviations.size()) * 0.99)];
    state.counters["max_dev_ms"] = deviations.back();
    frameTimeLog.close();
    // Frames whose work alone took longer than a period, read back from the log (it is
    // written out as it goes).
    int overruns = 0;
    if (std::FILE* log = std::fopen(logPath.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, log)) {
            unsigned long long frame = 0, interval = 0, busy = 0;
            if (line[0] != '#' && std::sscanf(line, "%llu %llu %llu", &frame, &interval, &busy) == 3 &&
                double(busy) > 68266.0 / 4.096)
                ++overruns;
        }
        std::fclose(log);
    }
    state.counters["overrun_frames"] = overruns;
    // The pace ends on the monotonic clock, to line the long frames up with a profile's samples.
    const std::string endsPath = dataDir() + "pace_ends.txt";
    if (std::FILE* ends = std::fopen(endsPath.c_str(), "w")) {
        for (uint64_t end : paceEnds) std::fprintf(ends, "%llu\n", static_cast<unsigned long long>(end));
        std::fclose(ends);
    }
    std::fprintf(stderr, "frame log: %s, pace ends: %s\n", logPath.c_str(), endsPath.c_str());
    SystemTerm();
    sceneSwitchEnabled = false;
    currentSceneTask = nullptr;
    vynShutdown();
    mainWindowDestroy();
}
BENCHMARK(BM_HeadlessPacing3600)->Iterations(1)->Unit(benchmark::kSecond);

// The pace step alone, 3600 times with no work between: the accuracy of the sleeps.
void BM_PaceStepOnly3600(benchmark::State& state)
{
    constexpr int kFrames = 3600;
    std::vector<double> periods;
    periods.reserve(kFrames);
    for (auto _ : state) {
        periods.clear();
        framePaceReset();
        framePace(0, 0);
        uint64_t last = sysMonotonicUs();
        for (int i = 0; i < kFrames; ++i) {
            framePace(0, 0);
            const uint64_t end = sysMonotonicUs();
            periods.push_back(double(end - last) / 1000.0);
            last = end;
        }
    }
    double sum = 0;
    std::vector<double> deviations;
    for (double p : periods) {
        sum += p;
        deviations.push_back(std::fabs(p - 68266.0 / 4096.0));
    }
    std::sort(deviations.begin(), deviations.end());
    state.counters["mean_ms"] = sum / double(periods.size());
    state.counters["p99_dev_ms"] = deviations[size_t(double(deviations.size()) * 0.99)];
}
BENCHMARK(BM_PaceStepOnly3600)->Iterations(1)->Unit(benchmark::kSecond);

// The longest of a scene's first ten turns of the loop, with the device and no pacing:
// the turn that sets the scene up (scene 0 the logo, 3 the title, 9 a 2-player classic match
// against the computer, 20 the 8-player scene with four computers), which overruns its frame.
void BM_SceneStartLongestTurn(benchmark::State& state)
{
    if (!openDevice(state)) return;
    VynTest::reset(dataDir().c_str());
    Graphic::setWaitFrameHook(nullptr);
    for (auto _ : state) {
        SystemInit();
        if (state.range(0) == 9) matchSetupSolo(1, 2);
        if (state.range(0) == 20) matchSetupLocal(1, 4, 4);
        sceneSwitchStart(static_cast<int32_t>(state.range(0)));
        uint64_t longest = 0;
        for (int i = 0; i < 10; ++i) {
            const uint64_t start = sysMonotonicUs();
            if (!frameLoopTurn()) break;
            longest = std::max<uint64_t>(longest, sysMonotonicUs() - start);
        }
        state.SetIterationTime(double(longest) / 1e6);
        state.PauseTiming();
        SystemTerm();
        sceneSwitchEnabled = false;
        currentSceneTask = nullptr;
        state.ResumeTiming();
    }
    vynShutdown();
    mainWindowDestroy();
}
BENCHMARK(BM_SceneStartLongestTurn)->Arg(0)->Arg(3)->Arg(9)->Arg(20)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

uint64_t firstPresentUs = 0;

void notePresent(int, int)
{
    if (!firstPresentUs) firstPresentUs = sysMonotonicUs();
}

// From opening the window to the first present of a drawn frame: window, device, renderer
// with its shaders, the system services and two turns of the loop.
void BM_StartupToFirstPresent(benchmark::State& state)
{
    VynTest::reset(dataDir().c_str());
    for (auto _ : state) {
        const uint64_t start = sysMonotonicUs();
        firstPresentUs = 0;
        if (!openDevice(state)) return;
        SystemInit();
        Graphic::setWaitFrameHook(&notePresent);
        while (!firstPresentUs && frameLoopTurn()) {
        }
        state.SetIterationTime(double(firstPresentUs - start) / 1e6);
        state.PauseTiming();
        SystemTerm();
        mainWindowDestroy();
        state.ResumeTiming();
    }
    vynShutdown();
}
BENCHMARK(BM_StartupToFirstPresent)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
