// Start-up and saving: presents per second the loading-time thread keeps through a 500 ms
// main-thread block (headless device), a replay save from queueing to idle (steps and the
// longest step), the player save's encoding and reading, and the start-up tasks from the
// first frame to the first scene. Run from the build folder (the asset root holds the shaders).
#include "graphic/Graphic.h"
#include "platform/MainWindow.h"
#include "platform/SysThread.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/shell/FrameLoop.h"
#include "graphic/NowloadingScreen.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SubThread.h"
#include "runtime/shell/SubThreadMainLoop.h"
#include "runtime/shell/SystemInit.h"
#include "runtime/shell/SystemStartupTask.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string dataDir()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static std::string dir = [] {
        char pattern[] = "/tmp/tumbalo-bench-startup-XXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp") + "/";
    }();
    return dir;
}

std::atomic<int> g_presents{0};

// A 500 ms block of the main thread in an announced call with the loading screen requested:
// the loading-time thread's presents, per second.
void BM_LoadingThreadPresentsThroughABlock(benchmark::State& state)
{
    VynTest::reset(dataDir().c_str());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!mainWindowCreate() || !graphicsDeviceCreate() || !Graphic::create()) {
        state.SkipWithError("no headless OpenGL device");
        mainWindowDestroy();
        return;
    }
    Graphic::setWaitFrameHook([](int mode, int flag) {
        g_presents.fetch_add(1);
        framePace(mode, flag);
    });
    NowloadingScreen* screen = NowloadingScreen::create();
    screen->begin();
    inUpdateSection = true;
    auto* loop = new SubThreadMainLoop::ExecuteSubThreadMainLoop;
    subThreadMainLoop.store(loop);
    double perSecond = 0.0;
    for (auto _ : state) {
        g_presents = 0;
        framePaceReset();
        const uint64_t start = sysMonotonicUs();
        const uint32_t token = subThreadEnterBlocking();
        sysSleepMs(500);
        subThreadLeaveBlocking(token);
        const uint64_t elapsed = sysMonotonicUs() - start;
        perSecond = g_presents.load() * 1e6 / double(elapsed);
    }
    state.counters["presents_per_s"] = perSecond;
    subThreadMainLoop.store(nullptr);
    delete loop;
    inUpdateSection = false;
    NowloadingScreen::destroy();
    Graphic::setWaitFrameHook(nullptr);
    Graphic::destroy();
    graphicsDeviceRelease();
    mainWindowDestroy();
}
BENCHMARK(BM_LoadingThreadPresentsThroughABlock)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A replay save from queueing to idle: its steps and the longest one.
void BM_ReplaySave(benchmark::State& state)
{
    VynTest::reset(dataDir().c_str());
    ExtSaveDataUtility* utility = ExtSaveDataUtility::create();
    std::vector<uint8_t> replay(ExtSaveDataUtility::kReplayBytes, 0x5A);
    std::memcpy(replay.data(), "PREP", 4);
    uint32_t serial = 0;
    int steps = 0;
    double longestMs = 0.0;
    for (auto _ : state) {
        ++serial;
        std::memcpy(replay.data() + 4, &serial, 4);
        // Keep room: the slot written last is cleared again outside the measurement.
        state.PauseTiming();
        utility->queueRequest(ExtSaveDataUtility::kClearSlot, nullptr, 1, false);
        while (utility->busy()) utility->update();
        utility->flush();
        state.ResumeTiming();
        utility->queueReplaySave(replay.data());
        steps = 0;
        while (utility->busy()) {
            const uint64_t t0 = sysMonotonicUs();
            utility->update();
            const double ms = double(sysMonotonicUs() - t0) / 1000.0;
            if (ms > longestMs) longestMs = ms;
            ++steps;
        }
    }
    state.counters["steps"] = steps;
    state.counters["longest_step_ms"] = longestMs;
    ExtSaveDataUtility::destroy();
}
BENCHMARK(BM_ReplaySave)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_PlayerSaveEncode(benchmark::State& state)
{
    playerTableClear();
    playerSaveCreate(1, u"user1");
    std::vector<uint8_t> buffer(PlayerSaveFile::kPayloadSize);
    for (auto _ : state) benchmark::DoNotOptimize(PlayerSaveFile::encode(playerTable.entries[0], buffer.data()));
}
BENCHMARK(BM_PlayerSaveEncode);

void BM_PlayerSaveDecode(benchmark::State& state)
{
    playerTableClear();
    playerSaveCreate(1, u"user1");
    std::vector<uint8_t> buffer(PlayerSaveFile::kPayloadSize);
    const size_t size = PlayerSaveFile::encode(playerTable.entries[0], buffer.data());
    static PlayerTableEntry entry;
    for (auto _ : state) benchmark::DoNotOptimize(PlayerSaveFile::decodePayload(buffer.data(), size, u"user1", &entry, nullptr));
}
BENCHMARK(BM_PlayerSaveDecode);

// System start-up to the first scene's task, without a device (frames unpaced).
void BM_StartupToFirstScene(benchmark::State& state)
{
    VynTest::reset(dataDir().c_str());
    int frames = 0;
    for (auto _ : state) {
        SystemInit();
        new SystemStartupTask(nullptr, 1);
        frames = 0;
        while (!currentSceneTask && frames < 100000) {
            frameLoopTurn();
            ++frames;
        }
        state.PauseTiming();
        SystemTerm();
        sceneSwitchEnabled = false;
        currentSceneTask = nullptr;
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_StartupToFirstScene)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
