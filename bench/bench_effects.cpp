// The match's effects: the CPU time of the frames of a 19-link chain raised on both fields
// at once (task pass and draw pass into a renderer that only counts; the peak frame is what
// counts), and the cost of creating and destroying one effect.

#include "../tests/presentation/RecordingGraphic.h"
#include "BenchMatchScene.h"

#include "graphic/DrawList.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "presentation/Effect2P.h"
#include "presentation/EffectBlockPool.h"
#include "presentation/NubiHajikeEffTask.h"
#include "presentation/cNubi2P.h"
#include "presentation/PieceCells.h"
#include "presentation/PresentGfx.h"
#include "presentation/TaskChainFontTask.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// One frame as the frame loop runs it, with the draw pass of everything queued.
void frame()
{
    filePumpRequests();
    sceneSwitchStep();
    taskManagerUpdate();
    taskDeleteDead();
    for (int layer = kDrawListLayers - 1; layer >= 0; --layer)
        for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
            if (!o->isHidden()) o->draw();
    drawListClearHeads();
}

// Scene 9 in play with two players nobody moves.
Nubi::P2P::Effect2P* startScene()
{
    benchSystemsUp();
    matchSetupLocal(1, 2, 0);
    return benchStartScene(SceneId::Match2P, frame) ? Nubi::P2P::effect2P : nullptr;
}

void stopScene() { benchSystemsDown(); }

// What the field raises for one link of a chain: its blobs' pops, the chain font, and per
// colour the erase flash and the attack trail; the attack of the link before lands.
void raiseLink(Nubi::P2P::Effect2P& fx, int slot, int link)
{
    const int target = 1 - slot;
    const float row = static_cast<float>(11 - link % 8);
    for (int b = 0; b < 6; ++b) fx.pop(slot, static_cast<float>(b % 6), row - static_cast<float>(b / 6), 1 + (link + b / 4) % 5);
    fx.chainFont(slot, 2.0f, row, link, 0, 0);
    for (int colour = 0; colour < 2; ++colour) {
        const int channel = 1 + (link + colour) % 5;
        fx.erase(slot, 2.0f + colour, row, link);
        fx.fireNubi(slot, target, 2.0f + colour, row, 40, link, channel);
    }
    if (link > 1) fx.fireHit(slot, target, 0, 1 + link % 5, 0);
    if (link % 4 == 0) fx.ojamaDrop(target, 3.0f, 10.0f);
}

void BM_NineteenLinkChainOnBothFields(benchmark::State& state)
{
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    Nubi::P2P::Effect2P* fx = startScene();
    if (!fx) {
        state.SkipWithError("scene 9 did not reach play");
        setPresentGfx(nullptr);
        return;
    }
    constexpr int kLinks = 19;
    constexpr int kLinkFrames = 30;
    // The first pass also pays for what is made once (pool pages, the layouts' first scene
    // players); the peak of the later passes is the steady one.
    double peak = 0.0, firstPeak = 0.0, total = 0.0;
    long frames = 0;
    int pass = 0;
    for (auto _ : state) {
        if (pass++ == 1) {
            firstPeak = peak;
            peak = 0.0;
        }
        for (int f = 0; f < kLinks * kLinkFrames + 90; ++f) {
            const double start = threadCpuMs();
            if (f % kLinkFrames == 0 && f / kLinkFrames < kLinks) {
                raiseLink(*fx, 0, f / kLinkFrames + 1);
                raiseLink(*fx, 1, f / kLinkFrames + 1);
            }
            renderer.reset();
            frame();
            const double ms = threadCpuMs() - start;
            peak = std::max(peak, ms);
            total += ms;
            ++frames;
        }
    }
    state.counters["peak_frame_ms"] = peak;
    state.counters["first_pass_peak_ms"] = firstPeak;
    state.counters["mean_frame_ms"] = frames ? total / static_cast<double>(frames) : 0.0;
    stopScene();
    setPresentGfx(nullptr);
}
BENCHMARK(BM_NineteenLinkChainOnBothFields)->Unit(benchmark::kMillisecond)->Iterations(3);

// One effect made and destroyed: a pop fragment (a task and its sprite) and a chain font (a
// task and its draw object), as the frame's dead-task pass frees them.
void BM_EffectCreateAndDestroy(benchmark::State& state)
{
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    Nubi::P2P::Effect2P* fx = startScene();
    Nubi::P2P::NubiField2P* view = fx ? fx->fieldView(0) : nullptr;
    TaskBase* player = fx ? fx->playerTask(0) : nullptr;
    if (!view || !player) {
        state.SkipWithError("scene 9 did not reach play");
        setPresentGfx(nullptr);
        return;
    }
    const SpriteCell cell = Nubi::P2P::pieceCellsNormal()[29];
    const bool font = state.range(0) == 1;
    // Effects are made and killed in batches; the task pass that moves the killed ones to
    // the dead list (and runs the scene) is left out of the time, their deletion is not.
    constexpr int kBatch = 256;
    TaskBase* made[kBatch];
    long failed = 0;
    for (auto _ : state) {
        for (TaskBase*& task : made) {
            task = font ? static_cast<TaskBase*>(new Nubi::P2P::TaskChainFontTask(player, view, 100.0f, 200.0f, 0, 3, 0))
                        : static_cast<TaskBase*>(new Nubi::P2P::NubiHajikeEffTask(view, 0, 2.0f, 5.0f, cell, 0.0f, 0));
            failed += task ? 0 : 1;
        }
        for (TaskBase* task : made) TaskBase::kill(task);
        state.PauseTiming();
        taskManagerUpdate();
        state.ResumeTiming();
        taskDeleteDead();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ns_per_effect"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["pool_blocks_in_use"] = Nubi::P2P::EffectBlockPool::blocksInUse();
    stopScene();
    setPresentGfx(nullptr);
}
BENCHMARK(BM_EffectCreateAndDestroy)->Arg(0)->Arg(1)->ArgName("font")->Unit(benchmark::kMicrosecond);

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
