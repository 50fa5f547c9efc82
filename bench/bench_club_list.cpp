// The club room list at rest, one frame as CPU time, with the blocks taken from the game's
// heaps per frame (0 at rest): tab 0 loaded with its three rooms and the cursor in the list.
// Run in the build folder, where the asset root is.

#include <cstring>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "lobby/ClubSelectList.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ClubListFrameAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
    menuResumeState = MenuResumeState{};
    fadeLevel = 0.0f;
    clubRuleFamily = 1;
    auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
    harness.adopt(seq);
    harness.frames(2);
    seq->requestScreen(13);
    seq->currentScreen()->state = OutgameTask::kStateLeave;
    InternetClubSelectTask* list = nullptr;
    const auto atRest = [&] {
        list = dynamic_cast<InternetClubSelectTask*>(seq->currentScreen());
        return list && list->screenState == InternetClubSelectTask::kIdle && list->openIndex < 0 &&
               list->inputEnabled && !list->roomList->animating &&
               list->roomList->pendingAction == InternetListObject::kActionNone;
    };
    if (!harness.runUntil(atRest, 600)) {
        state.SkipWithError("the room list did not open (run in the build folder)");
        return;
    }
    list->onCursorMoved(InternetClubSelectTask::kMoveDown);
    if (!harness.runUntil(atRest, 120) || !list->listFocus) {
        state.SkipWithError("the cursor did not come into the list");
        return;
    }
    harness.frames(120);
    const long before = benchLiveBlocks();
    int64_t frames = 0;
    for (auto _ : state) {
        benchMenuFrame();
        ++frames;
    }
    state.counters["blocks_per_frame"] =
        benchmark::Counter(static_cast<double>(benchLiveBlocks() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_ClubListFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
