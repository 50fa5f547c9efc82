// The viewing screen: a frame at rest on the library's tab and on the sound test's panel (the
// CPU time of one task pass and the blocks left on the game's heaps after it, which must stay
// 0; at most 1.0 ms and 0.8 ms), and the start of a track on the main thread (stop, prepare,
// start: at most 2 ms; the decoding runs on the audio kit's worker). Run in the build folder,
// where the asset root is.

#include "menu/InternetTopMenuMemory.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_BGM_ADV_Tab.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/SoundSystemXAudio2.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

// The screen built alone on a tab and left to settle; `enter` moves the focus into the page.
MydataKansyouTask* atRest(MenuHarness& harness, int32_t tab, bool enter)
{
    kansyouTabIndex = tab;
    auto* screen = new MydataKansyouTask(nullptr);
    harness.adopt(screen);
    auto idle = [&] { return screen->state == OutgameTask::kStateInput && !screen->pressPending && screen->introDone; };
    if (!harness.runUntil(idle, 600)) return nullptr;
    if (enter) {
        harness.hold(0, 0x80);
        harness.frame();
        harness.release(0, 0x80);
        if (!harness.runUntil(idle, 600)) return nullptr;
    }
    // Every looping animation has passed: nothing is made for the first time later.
    harness.frames(600);
    return screen;
}

void restingFrames(benchmark::State& state, int32_t tab, bool enter)
{
    MenuHarness harness(5, 2);
    if (!atRest(harness, tab, enter)) {
        state.SkipWithError("the screen did not come to rest (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}

void BM_ViewingAtRest(benchmark::State& state) { restingFrames(state, 0, false); }
BENCHMARK(BM_ViewingAtRest)->Unit(benchmark::kMicrosecond);

void BM_SoundPageAtRest(benchmark::State& state) { restingFrames(state, 3, true); }
BENCHMARK(BM_SoundPageAtRest)->Unit(benchmark::kMicrosecond);

// A decide on the music entry: the track before is stopped and the chosen one started.
void BM_StartTrack(benchmark::State& state)
{
    audioSetOfflineMode(true);
    soundSystem = new SoundSystemXAudio2();
    soundSystem->init();
    {
        MenuHarness harness(5, 2);
        MydataKansyouTask* screen = atRest(harness, 3, true);
        if (!screen) {
            state.SkipWithError("the screen did not come to rest (run in the build folder)");
        } else {
            screen->soundTab->entryValues[0] = 2 * 4;  // a track the asset root holds
            for (auto _ : state) screen->soundTab->playMusic();
            // 1 when the last start left a stream on its way (the kit was up and found the file).
            const AudioKit::PlayerStatus status = AudioKit::PlayerGetStatus(soundSystem->streams[0].player);
            state.counters["started"] = status == AudioKit::kPlayerPrep || status == AudioKit::kPlayerPlaying ? 1 : 0;
        }
    }
    soundSystem->term();
    delete soundSystem;
    soundSystem = nullptr;
    audioSetOfflineMode(false);
}
BENCHMARK(BM_StartTrack)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
