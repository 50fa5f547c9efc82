// The league match standby: one frame at rest as CPU time, with the blocks taken from the
// game's heaps per frame (0 at rest), both players there and the panels settled; and the time
// from a greeting message to its balloon on the screen (the message handled and the next
// frame run). The kit's matching object stands in for the network manager's. Run in the
// build folder, where the asset root is.

#include <cstring>
#include <vector>

#include "graphic/Fade.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "ranking/KitStandbyMatching.h"
#include "ranking/LeagueStandbyMessage.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

namespace {

// The standby on the host's side with both players there, settled; null (and the benchmark
// skipped) when it does not open.
InternetStandbyPuzzleLeagueTask* openStandby(benchmark::State& state, MenuHarness& harness,
                                             ranking_test::KitStandbyMatching& face)
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
    menuResumeState = MenuResumeState{};
    fadeLevel = 0.0f;
    face.linkBoth(0);
    face.kit.profiles[0] = ranking_test::standbyProfile(u"Host", 5, 6, 1600, 1, 3);
    face.kit.profiles[1] = ranking_test::standbyProfile(u"Guest", 5, 8, 1600, 1, 3);
    face.kit.latency[1] = 160000;
    auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    harness.adopt(seq);
    harness.frames(2);
    seq->requestScreen(19);
    seq->currentScreen()->state = OutgameTask::kStateLeave;
    InternetStandbyPuzzleLeagueTask* screen = nullptr;
    const bool open = harness.runUntil(
        [&] {
            screen = dynamic_cast<InternetStandbyPuzzleLeagueTask*>(seq->currentScreen());
            if (screen) screen->onSceneDraw(screen->scenePlayer);
            return screen && screen->standbyState == InternetStandbyPuzzleLeagueTask::kWaiting &&
                   screen->screenFlags == 3 && !screen->pressPending && !screen->panelRefresh;
        },
        400);
    if (!open) {
        state.SkipWithError("the standby did not open (run in the build folder)");
        return nullptr;
    }
    harness.frames(120);
    return screen;
}

// One frame as the game runs it: the task pass, then the scene's before-draw step. The kit
// keeps what the screen sends (its periodic messages); that record is let go of each frame,
// as it is the kit's and not the screen's.
void standbyFrame(ranking_test::KitStandbyMatching& face, InternetStandbyPuzzleLeagueTask* screen)
{
    face.kit.update();
    benchMenuFrame();
    screen->onSceneDraw(screen->scenePlayer);
    face.kit.sent.clear();
}

void BM_LeagueStandbyFrameAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    ranking_test::KitStandbyMatching face;
    InternetStandbyPuzzleLeagueTask* screen = openStandby(state, harness, face);
    if (!screen) return;
    face.kit.sent.shrink_to_fit();
    const long before = benchLiveBlocks();
    int64_t frames = 0;
    for (auto _ : state) {
        standbyFrame(face, screen);
        ++frames;
    }
    state.counters["blocks_per_frame"] =
        benchmark::Counter(static_cast<double>(benchLiveBlocks() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_LeagueStandbyFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_LeagueStandbyBalloonFromMessage(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    ranking_test::KitStandbyMatching face;
    InternetStandbyPuzzleLeagueTask* screen = openStandby(state, harness, face);
    if (!screen) return;
    uint32_t greeting = 0;
    for (auto _ : state) {
        LeagueStandbyMessage message;
        message.greeting = greeting + 1;
        greeting = (greeting + 1) % 15;
        std::vector<uint8_t> bytes(LeagueStandbyMessage::kSize);
        message.write(bytes.data());
        face.kit.deliver(1, bytes);
        standbyFrame(face, screen);
        if (!screen->greetingShown[1]) state.SkipWithError("the balloon did not come up");
    }
}
BENCHMARK(BM_LeagueStandbyBalloonFromMessage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
