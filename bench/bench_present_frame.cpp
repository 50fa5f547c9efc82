// The 2-player match scene's drawing: one frame of both fields' views with the fields full
// (CPU time, draw calls per field, blocks left on the game's heap), drawn into a renderer
// that only counts; both fields on their Blaze side; a whole frame of the 8-player scene
// with four computers; and the time from scene 9's creation to the first game in play.

#include "../tests/presentation/RecordingGraphic.h"
#include "BenchMatchScene.h"

#include "graphic/DrawList.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "rules/BlazeField.h"
#include "presentation/PresentGfx.h"
#include "rules/FieldCell.h"
#include "rules/NubiFieldBase.h"
#include "runtime/Memory.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

long allocatedBlocks() { return static_cast<long>(memHeapBlocks(0, nullptr, 0)) - static_cast<long>(memFreeList(0, nullptr, 0)); }

// Scene 9 (or 20 with four computers) from its creation until its first game plays; false
// when it never got there.
bool startScene(int rule, int sceneId = SceneId::Match2P)
{
    benchSystemsUp();
    if (sceneId == SceneId::Match2P) matchSetupSolo(rule, 2);
    else matchSetupLocal(rule, 4, 4);
    // The start call of the first game plays before play begins.
    return benchStartScene(sceneId, benchGameFrame);
}

void stopScene()
{
    drawListClearHeads();
    benchSystemsDown();
}

// Every cell of both fields taken, in colour runs that link sideways and downwards.
void fillFields(Nubi::P2P::cNubi2P& scene)
{
    int32_t kinds[13][6];
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 6; ++c) kinds[r][c] = 1 + ((r / 2 + c / 2) % 5);
    for (int p = 0; p < 2; ++p) {
        Nubi::Player::NubiPlayerBase* player = scene.getManager()->getMatchPlayer(p);
        if (!player || !player->getFieldConst()) continue;
        player->getFieldConst()->loadCells(kinds);
        player->getFieldConst()->updateAllLinks();
    }
}

// Everything queued on the draw list this frame, back to front.
void drawQueued()
{
    for (int layer = kDrawListLayers - 1; layer >= 0; --layer)
        for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
            if (!o->isHidden()) o->draw();
}

void drawFields(Nubi::P2P::cNubi2P& scene)
{
    for (int p = 0; p < 2; ++p) {
        TaskBase* field = scene.getFieldView(p);
        if (!field) continue;
        for (TaskBase::Work* w = field->firstWork; w; w = static_cast<TaskBase::Work*>(w->nextLink))
            static_cast<DrawList::Obj*>(w)->draw();
    }
}

void BM_TwoPlayerFrameFullFields(benchmark::State& state)
{
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    if (!startScene(static_cast<int>(state.range(0)))) {
        state.SkipWithError("scene 9 did not reach play");
        return;
    }
    auto* scene = Nubi::P2P::nubi2PScene;
    fillFields(*scene);
    drawFields(*scene);  // warm up
    const long before = allocatedBlocks();
    long calls = 0, frames = 0;
    for (auto _ : state) {
        renderer.reset();
        drawFields(*scene);
        calls += renderer.drawCalls;
        ++frames;
    }
    const long left = allocatedBlocks() - before;
    state.counters["draw_calls_per_field"] = frames ? static_cast<double>(calls) / frames / 2.0 : 0.0;
    state.counters["blocks_left"] = static_cast<double>(left);
    stopScene();
    setPresentGfx(nullptr);
}
BENCHMARK(BM_TwoPlayerFrameFullFields)->Arg(1)->Arg(0)->ArgName("rule")->Unit(benchmark::kMicrosecond);

// Both fields on their Blaze side: the colour fill and the ring tunnel of each, with the
// gauges and timers, drawn once a frame.
void BM_TwoPlayerBlazeStateFields(benchmark::State& state)
{
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    if (!startScene(0)) {
        state.SkipWithError("scene 9 did not reach play");
        return;
    }
    auto* scene = Nubi::P2P::nubi2PScene;
    for (int p = 0; p < 2; ++p) {
        Nubi::Player::NubiPlayerBase* player = scene->getManager()->getMatchPlayer(p);
        if (auto* field = dynamic_cast<Nubi::Field::BlazeField*>(player ? player->getFieldConst() : nullptr)) {
            field->inBlazeView = 1;
            field->gaugeWord = 2;
        }
    }
    benchGameFrame();
    drawQueued();
    drawFields(*scene);  // warm up
    const long before = allocatedBlocks();
    long vertices = 0, frames = 0;
    for (auto _ : state) {
        renderer.reset();
        drawFields(*scene);
        vertices += renderer.vertexCount;
        ++frames;
    }
    // Counted before any counter is written: the counters' own map nodes come from the
    // game's heap too.
    const long left = allocatedBlocks() - before;
    state.counters["vertices"] = frames ? static_cast<double>(vertices) / frames : 0.0;
    state.counters["blocks_left"] = static_cast<double>(left);
    stopScene();
    setPresentGfx(nullptr);
}
BENCHMARK(BM_TwoPlayerBlazeStateFields)->Unit(benchmark::kMicrosecond);

// A whole frame of the 8-player scene with four computers playing: the task pass and the
// draw of everything queued.
void BM_EightPlayerWholeScreen(benchmark::State& state)
{
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    if (!startScene(static_cast<int>(state.range(0)), SceneId::Match8P)) {
        state.SkipWithError("scene 20 did not reach play");
        return;
    }
    for (int f = 0; f < 60; ++f) {
        benchGameFrame();
        drawQueued();
    }
    long calls = 0, frames = 0;
    for (auto _ : state) {
        renderer.reset();
        benchGameFrame();
        drawQueued();
        calls += renderer.drawCalls;
        ++frames;
    }
    state.counters["draw_calls"] = frames ? static_cast<double>(calls) / frames : 0.0;
    stopScene();
    setPresentGfx(nullptr);
}
BENCHMARK(BM_EightPlayerWholeScreen)->Arg(1)->Arg(0)->ArgName("rule")->Unit(benchmark::kMicrosecond)->Iterations(600);

// A whole frame of the match at rest with every display the scene shows (stage background,
// fields, next pieces, scores, win-point bar, set plates and sign, icons), under each rule
// family (the Blaze one with its gauges and timers): the task pass and
// the draw of everything queued, into a renderer that only counts. Nobody presses anything,
// so the match rests; its texts are printed once and only again when they change.
void BM_TwoPlayerWholeScreenAtRest(benchmark::State& state)
{
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    if (!startScene(static_cast<int>(state.range(0)))) {
        state.SkipWithError("scene 9 did not reach play");
        return;
    }
    for (int f = 0; f < 60; ++f) {
        benchGameFrame();
        drawQueued();
    }
    const long before = allocatedBlocks();
    long calls = 0, frames = 0;
    for (auto _ : state) {
        renderer.reset();
        benchGameFrame();
        drawQueued();
        calls += renderer.drawCalls;
        ++frames;
    }
    const long left = allocatedBlocks() - before;
    state.counters["draw_calls"] = frames ? static_cast<double>(calls) / frames : 0.0;
    state.counters["blocks_left"] = static_cast<double>(left);
    stopScene();
    setPresentGfx(nullptr);
}
// Ten seconds of play: the first pieces fall, nobody tops out.
BENCHMARK(BM_TwoPlayerWholeScreenAtRest)->Arg(1)->Arg(0)->ArgName("rule")->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_SceneNineToFirstGame(benchmark::State& state)
{
    RecordingGraphic renderer;
    renderer.countOnly = true;
    setPresentGfx(&renderer);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = startScene(1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        stopScene();
        if (!ok) state.SkipWithError("scene 9 did not reach play");
    }
    setPresentGfx(nullptr);
}
BENCHMARK(BM_SceneNineToFirstGame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
