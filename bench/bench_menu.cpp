// A menu screen at rest: one frame of a chain screen run on its own (its menu background,
// its button-guide bar with the player's name, four texts bound to casts) through the task
// pass, as CPU time per frame and blocks left on the game's heaps; and one update of a
// system text whose cast has not changed. Run in the build folder, where the asset root is.

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "menu/ButtonGuide.h"
#include "menu/CommonMenuFMTask.h"
#include "menu/SystemTextControl.h"
#include "runtime/FileArchive.h"
#include "runtime/InputServices.h"
#include "runtime/Memory.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"
#include "runtime/UserIdTable.h"
#include "support/MenuHarness.h"

#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

// Four text boxes on a 3D layer that plays a looping animation (so the scene is not idle).
const char* const kTextLayout = R"({"frameRate": 60, "startScene": 0,
  "camera": {"name": "ui", "id": 0, "eye": [0, 0, 1303.6753], "target": [0, 0, 0], "fov": 8192, "near": 1, "far": 10000},
  "scenes": [{"name": "texts", "id": 0, "width": 1920, "height": 1080, "layers": [
    {"name": "texts", "id": 0, "3d": true, "casts": [
      {"name": "t0", "id": 1, "kind": "image", "position": [-600, 300, 0], "display": false, "image": {"width": 400, "height": 40}},
      {"name": "t1", "id": 2, "kind": "image", "position": [-600, 200, 0], "display": false, "image": {"width": 400, "height": 40}},
      {"name": "t2", "id": 3, "kind": "image", "position": [-600, 100, 0], "display": false, "image": {"width": 400, "height": 40}},
      {"name": "t3", "id": 4, "kind": "image", "position": [-600, 0, 0], "display": false, "image": {"width": 400, "height": 40}}],
     "animations": [{"name": "loop", "id": 1, "end": 60, "loop": true, "bindings": []}]}]}]})";

ResFlitmarkProject* textProject(TaskBase* owner) { return MenuHarness::projectFromJson(kTextLayout, owner); }

const char16_t* const kTexts[4] = {u"Single play", u"Versus", u"My data", u"Online"};

// A chain screen with four texts that follow their casts every frame.
class RestingScreen : public CommonMenuFMTask {
public:
    RestingScreen() : CommonMenuFMTask(nullptr)
    {
        project = textProject(this);
        scenePlayer = new FlitmarkScenePlayer(this, project, nullptr);
        scenePlayer->playAnimationAllByName("loop", true);
        hideControllerPanels = 0;
        guideCaption = 1;
    }
    void onEnter() override
    {
        Flitmark::LayerHandle layer = scenePlayer->findLayer("texts");
        const char* casts[4] = {"t0", "t1", "t2", "t3"};
        for (int i = 0; i < 4; ++i) {
            texts[i].attach(layer, casts[i], 0);
            texts[i].setString(this, kTexts[i], 0.0f, 1);
        }
        if (buttonGuide) buttonGuide->showUserName(this);
    }
    void onAfterUpdate() override
    {
        for (SystemTextControl& text : texts) text.update();
    }
    SystemTextControl texts[4];
};

// The harness makes and tears down the systems; the timed frame is the frame loop's own
// task pass, without the harness's input script and recorders.
void signInPlayer()
{
    inputUserServicesCreate();
    uint64_t user = 0;
    if (userIdTable && userIdTable->service()->getPrimaryUser(&user) == 0) playerTableAdd(user, u"Player");
}

void signOutPlayer()
{
    inputUserServicesRelease();
    playerTableClear();
}

void BM_MenuScreenAtRest(benchmark::State& state)
{
    MenuHarness harness;
    signInPlayer();
    auto* screen = new RestingScreen;
    harness.adopt(screen);
    harness.frames(60);
    if (screen->state != OutgameTask::kStateInput || !screen->buttonGuide || !screen->buttonGuide->ready) {
        state.SkipWithError("the screen did not come up (run in the build folder)");
        signOutPlayer();
        return;
    }
    const long before = benchLiveBlocks();
    Flitmark::LayerHandle layer = screen->scenePlayer->findLayer("texts");
    const int32_t passes = layer->passCount();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = static_cast<double>(benchLiveBlocks() - before);
    // The scene did play on: its looping layer wrapped.
    state.counters["loops"] = static_cast<double>(layer->passCount() - passes);
    layer.release();
    TaskBase::kill(screen);
    harness.frame();
    signOutPlayer();
}
BENCHMARK(BM_MenuScreenAtRest)->Unit(benchmark::kMicrosecond);

void BM_SystemTextUnchanged(benchmark::State& state)
{
    MenuHarness harness;
    ResFlitmarkProject* project = textProject(nullptr);
    {
        Flitmark::SceneHandle scene = project->projectAddress()->getStartScene();
        SystemTextControl text;
        text.attach(scene->findLayer("texts"), "t0", 0);
        text.setString(nullptr, kTexts[0], 0.0f, 1);
        for (auto _ : state) text.update();
    }
    delete project;
}
BENCHMARK(BM_SystemTextUnchanged)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
