// The club pre-screen and the two matching waits at rest, one frame each as CPU time, with the
// blocks taken from the game's heaps per frame (0 at rest): the pre-screen with its panels
// settled, the waits with a search that goes on (the kit's matching object, busy for ever).
// Run in the build folder, where the asset root is.

#include <cstring>
#include <memory>

#include "graphic/Fade.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubPrevTask.h"
#include "lobby/InternetMatchingTask.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/KitMatchingFace.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

namespace {

void quietPlayer()
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit | InternetClubPrevTask::kClubNoticeBit;
    menuResumeState = MenuResumeState{};
    fadeLevel = 0.0f;
}

// Frames at rest, counting the heap blocks taken over the whole run.
void runAtRest(benchmark::State& state, lobby_test::KitMatchingFace* face)
{
    const long before = benchLiveBlocks();
    int64_t frames = 0;
    for (auto _ : state) {
        if (face) face->kit.update();
        benchMenuFrame();
        ++frames;
    }
    state.counters["blocks_per_frame"] =
        benchmark::Counter(static_cast<double>(benchLiveBlocks() - before) / static_cast<double>(frames));
}

void waitAtRest(benchmark::State& state, int32_t scene)
{
    MenuHarness harness(5, 25);
    quietPlayer();
    lobby_test::KitMatchingFace face;
    face.kit.script.frames = support::ScriptedBusy::kForever;
    face.kit.setRuleChoice(1);
    internetClubMatchingArm();
    harness.afterTasks = [&] { face.kit.update(); };
    currentSceneId = scene;
    auto* seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
    harness.adopt(seq);
    auto* wait = dynamic_cast<InternetMatchingTask*>(seq->currentScreen());
    if (!wait || !harness.runUntil([&] { return wait->matchingState != 0; }, 240)) {
        state.SkipWithError("the wait did not open (run in the build folder)");
        return;
    }
    harness.frames(120);
    runAtRest(state, &face);
}

void BM_LeagueWaitFrameAtRest(benchmark::State& state) { waitAtRest(state, SceneId::MenuScreen21); }
BENCHMARK(BM_LeagueWaitFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_ClubWaitFrameAtRest(benchmark::State& state) { waitAtRest(state, SceneId::MenuScreen22); }
BENCHMARK(BM_ClubWaitFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_ClubPrevFrameAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    quietPlayer();
    auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    harness.adopt(seq);
    harness.frames(2);
    seq->requestScreen(15);
    seq->currentScreen()->state = OutgameTask::kStateLeave;
    InternetClubPrevTask* prev = nullptr;
    const bool open = harness.runUntil(
        [&] {
            prev = dynamic_cast<InternetClubPrevTask*>(seq->currentScreen());
            return prev && prev->inputEnabled && prev->transition == -1;
        },
        300);
    if (!open) {
        state.SkipWithError("the pre-screen did not open (run in the build folder)");
        return;
    }
    harness.frames(120);
    runAtRest(state, nullptr);
}
BENCHMARK(BM_ClubPrevFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
