// Popups: building a common popup by id from its archive (the archive file already read once,
// so the disk is out of the measure), and one frame of a screen that shows an open confirm
// popup at rest (its window looping, its text placed, no input), as CPU time per frame and
// blocks left on the game's heaps. Run in the build folder, where the asset root is.

#include "graphic/DrawList.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "runtime/FileArchive.h"
#include "runtime/Memory.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"
#include "support/MenuHarness.h"

#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kMenuConfirmId = 34;

// A screen with no bar or background of its own: what it costs is the popup's.
class PopupOwner : public CommonPopupOwnerMenuTask {
public:
    PopupOwner() : CommonPopupOwnerMenuTask(nullptr) { noButtonGuide = 1; }
    ~PopupOwner() override { deletePopups(); }
};

void BM_PopupCreateCommon(benchmark::State& state)
{
    MenuHarness harness;
    auto* owner = new PopupOwner;
    harness.adopt(owner);
    PopupController* first = popupCreateCommon(kMenuConfirmId, owner);
    if (!first) {
        state.SkipWithError("no popup layout (run in the build folder)");
        return;
    }
    delete first;
    for (auto _ : state) {
        PopupController* popup = popupCreateCommon(kMenuConfirmId, owner);
        benchmark::DoNotOptimize(popup);
        delete popup;
        // The popup's text task dies at the end of a frame.
        taskDeleteDead();
    }
    TaskBase::kill(owner);
    harness.frame();
}
BENCHMARK(BM_PopupCreateCommon)->Unit(benchmark::kMicrosecond);

void BM_PopupOpenAtRest(benchmark::State& state)
{
    MenuHarness harness;
    auto* owner = new PopupOwner;
    owner->popups[owner->popupCount++] = popupCreateCommon(kMenuConfirmId, owner);
    harness.adopt(owner);
    harness.frames(5);
    owner->showPopup(0);
    harness.frames(60);
    if (!owner->popups[0] || !owner->popupEntered) {
        state.SkipWithError("the popup did not open (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = static_cast<double>(benchLiveBlocks() - before);
    state.counters["still_open"] = owner->popups[0]->isOpen;
    TaskBase::kill(owner);
    harness.frame();
}
BENCHMARK(BM_PopupOpenAtRest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
