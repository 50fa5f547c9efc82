// The match scenes drawn by the real renderer on the headless software device (Mesa's
// llvmpipe at 1920x1080): the processor time of the whole process per frame (the game's
// thread and the rasteriser's threads), the task pass and the draw pass with the frame
// finished, as the frame loop runs them. The 8-player scene with four computers, the
// 2-player match of either rule against the computer.
//
// With --by_kind the 8-player frame is also taken apart: each draw object finished on its
// own, its processor time and its fill counted under its kind (its class), printed as a
// table; --by_draw adds a line per draw of each object (its texture, blending, sampler and
// shader case), each draw finished alone. Finishing after every object or draw adds the
// driver's per-flush cost (about half a millisecond), so the shares are a guide to where
// the pixels go rather than the frame's exact time.
// Run from the build folder (the asset root holds the shaders).

#include "BenchMatchScene.h"

#include "graphic/Fade.h"
#include "graphic/FillMeter.h"
#include "graphic/Graphic.h"
#include "graphic/GraphicDevice.h"
#include "graphic/GraphicShared.h"
#include "graphic/ResTex.h"
#include "graphic/clsBasicShader.h"
#include "platform/GlFunctions.h"
#include "graphic/VramAllocator.h"
#include "match/MatchSetup.h"
#include "runtime/SceneId.h"
#include "runtime/shell/ShellConnect.h"
#include "support/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

bool byKind = false;
bool byDraw = false;

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

bool openRenderer(benchmark::State& state)
{
    headlessSelectOffscreenDriver();
    std::string reason;
    if (!graphic) {
        if (!headlessOpenDevice(&reason)) {
            state.SkipWithError(("no headless OpenGL device: " + reason).c_str());
            return false;
        }
        if (!Graphic::create()) {
            state.SkipWithError("no renderer");
            return false;
        }
        vramInit();
    }
    return true;
}

// One frame as the frame loop runs it: present (which finishes the last one), the task
// pass, the draw pass.
void drawnFrame()
{
    graphic->present(0);
    benchGameFrame();
    graphic->beginFrame();
    drawListRender();
}

// Frames a scene is drawn for its figure: five seconds of play. The suite's run of every bench
// program (TUMBALO_BENCH_SMOKE set) only sees that each scene reaches play and draws, which a
// few frames show: there the frames up to play and the settling ones are drawn only as many
// as that needs (300 drawn 1920x1080 frames a scene and the way to play, all drawn, were more
// than a minute of processor time).
bool smokeRun()
{
    const char* smoke = std::getenv("TUMBALO_BENCH_SMOKE");
    return smoke && smoke[0] && std::strcmp(smoke, "0") != 0;
}

int64_t drawnFrames() { return smokeRun() ? 5 : 300; }

// Scene `sceneId` with its match set up, in play and 60 frames on (3 in a smoke run).
bool startDrawnScene(int sceneId, int rule)
{
    benchSystemsUp();
    if (sceneId == SceneId::Match2P) matchSetupSolo(rule, 2);
    else matchSetupLocal(rule, 4, 4);
    const bool smoke = smokeRun();
    if (!benchStartScene(sceneId, [smoke] {
            graphic->present(0);
            benchGameFrame();
            graphic->beginFrame();
            if (smoke) drawListClearHeads();
            else drawListRender();
        }))
        return false;
    // Settled: what the renderer keeps has been drawn twice alike and is being copied back.
    for (int f = 0, settling = smoke ? 3 : 60; f < settling; ++f) drawnFrame();
    return true;
}

void stopDrawnScene()
{
    graphic->present(0);
    drawListClearHeads();
    benchSystemsDown();
}

// The class name of a draw object, without its namespaces.
std::string kindOf(const DrawList::Obj& object)
{
    const char* mangled = typeid(object).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && name ? name.get() : mangled;
    const size_t colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

// The draw object being drawn and the per-draw table the wrapped draw call fills.
std::string currentKind;
struct DrawCost {
    double seconds = 0.0;
    double pixels = 0.0;
    long draws = 0;
};
std::map<std::string, DrawCost> drawCosts;
std::string pendingDraw;
double pendingPixels = 0.0;
PFNGLDRAWELEMENTSPROC realDrawElements = nullptr;
int drawInObject = 0;

void settlePending()
{
    if (pendingDraw.empty()) return;
    drawCosts[pendingDraw].pixels += FillMeter::totals().pixels - pendingPixels;
    pendingDraw.clear();
}

void APIENTRY timedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    settlePending();
    GLint blend = 0, sampler = 0, program = 0;
    gl::glGetIntegerv(GL_BLEND, &blend);
    gl::glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    gl::glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const ResTex* t = graphic->currentTexture();
    char key[256];
    std::snprintf(key, sizeof key, "%s #%d tex %dx%d f%u m%u%s blend %d smp %d prog %d shader %d/%d", currentKind.c_str(),
                  drawInObject++, t ? t->width : 0, t ? t->height : 0, t ? t->format : 0u, t ? t->texture.mipLevels : 0u,
                  t && t->texture.opaque ? " opaque" : "", blend, sampler, program,
                  graphicShared.currentShader ? graphicShared.currentShader->kind() : -1,
                  graphicShared.currentShader ? graphicShared.currentShader->variantIndex() : -9);
    gl::glFinish();
    const double start = processSeconds();
    realDrawElements(mode, count, type, indices);
    gl::glFinish();
    DrawCost& c = drawCosts[key];
    c.seconds += processSeconds() - start;
    ++c.draws;
    pendingDraw = key;
    pendingPixels = FillMeter::totals().pixels;
}

struct KindCost {
    double seconds = 0.0;
    double pixels = 0.0;
    long draws = 0;
    long objects = 0;
};

// The draw pass of drawListRender with the frame finished after every object, each object's
// processor time and fill added to its kind.
void drawByKind(std::map<std::string, KindCost>& costs)
{
    graphic->selectTarget(0, true);
    for (int layer = kDrawListLayers - 1; layer >= 0; --layer)
        for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer)
            if (o->mode != DrawList::Obj::kModeQueuedOnly && !o->isHidden()) o->promiseCovers();
    GraphicDevice::finish();
    const auto drawLayer = [&](int layer) {
        for (DrawList::Obj* o = drawListHeads[layer]; o; o = o->nextInLayer) {
            if (o->mode == DrawList::Obj::kModeQueuedOnly) continue;
            if (!o->isHidden()) {
                settlePending();
                currentKind = kindOf(*o);
                drawInObject = 0;
                FillMeter::reset();
                const double start = processSeconds();
                o->draw();
                GraphicDevice::finish();
                KindCost& c = costs[kindOf(*o) + " (layer " + std::to_string(layer) + ")"];
                c.seconds += processSeconds() - start;
                const FillMeter::Totals t = FillMeter::totals();
                c.pixels += t.pixels;
                c.draws += static_cast<long>(t.draws);
                ++c.objects;
            }
            --o->queuedCount;
        }
    };
    for (int layer = kDrawListLayers - 1; layer >= 1; --layer) drawLayer(layer);
    {
        FillMeter::reset();
        const double start = processSeconds();
        fadeDraw(0);
        GraphicDevice::finish();
        KindCost& c = costs["screen fade"];
        c.seconds += processSeconds() - start;
        c.pixels += FillMeter::totals().pixels;
    }
    drawLayer(0);
    graphic->endScene();
}

void printByKind(const char* scene, const std::map<std::string, KindCost>& costs, int frames)
{
    std::vector<std::pair<std::string, KindCost>> rows(costs.begin(), costs.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
    double total = 0.0;
    for (const auto& r : rows) total += r.second.seconds;
    std::printf("\n%s, by kind of draw object (each finished alone), per frame:\n", scene);
    std::printf("%-44s %9s %6s %8s %7s %6s\n", "kind (layer)", "cpu ms", "share", "screens", "draws", "objs");
    for (const auto& [kind, c] : rows)
        std::printf("%-44s %9.3f %5.1f%% %8.3f %7.1f %6.1f\n", kind.c_str(), c.seconds * 1e3 / frames,
                    total > 0 ? 100.0 * c.seconds / total : 0.0, c.pixels / (1920.0 * 1080.0) / frames,
                    double(c.draws) / frames, double(c.objects) / frames);
    std::printf("%-44s %9.3f\n\n", "all", total * 1e3 / frames);
}

// A whole frame of a match scene with the real renderer: processor time of the process per
// frame (all threads), the frame finished before the next begins.
void runDrawnScene(benchmark::State& state, int sceneId, int rule)
{
    if (!openRenderer(state)) return;
    if (!startDrawnScene(sceneId, rule)) {
        state.SkipWithError("the scene did not reach play");
        stopDrawnScene();
        return;
    }
    long frames = 0;
    for (auto _ : state) {
        drawnFrame();
        GraphicDevice::finish();
        ++frames;
    }
    if (byKind && sceneId == SceneId::Match8P) {
        std::map<std::string, KindCost> costs;
        FillMeter::start();
        realDrawElements = gl::glDrawElements;
        if (byDraw) gl::glDrawElements = timedDrawElements;
        constexpr int kFrames = 120;
        for (int f = 0; f < kFrames; ++f) {
            graphic->present(0);
            benchGameFrame();
            graphic->beginFrame();
            drawByKind(costs);
        }
        settlePending();
        gl::glDrawElements = realDrawElements;
        FillMeter::stop();
        printByKind("8-player scene", costs, kFrames);
        if (!drawCosts.empty()) {
            std::vector<std::pair<std::string, DrawCost>> rows(drawCosts.begin(), drawCosts.end());
            std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
            for (const auto& [k, c] : rows)
                std::printf("%8.3f ms %7.4f scr %5.1f draws  %s\n", c.seconds * 1e3 / kFrames,
                            c.pixels / (1920.0 * 1080.0) / kFrames, double(c.draws) / kFrames, k.c_str());
        }
    }
    stopDrawnScene();
}

void BM_EightPlayerDrawn(benchmark::State& state) { runDrawnScene(state, SceneId::Match8P, static_cast<int>(state.range(0))); }
BENCHMARK(BM_EightPlayerDrawn)->Arg(1)->Arg(0)->ArgName("rule")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(drawnFrames());

void BM_TwoPlayerDrawn(benchmark::State& state) { runDrawnScene(state, SceneId::Match2P, static_cast<int>(state.range(0))); }
BENCHMARK(BM_TwoPlayerDrawn)->Arg(1)->Arg(0)->ArgName("rule")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(drawnFrames());

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

int main(int argc, char** argv)
{
    std::vector<char*> kept;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--by_kind") == 0) byKind = true;
        else if (std::strcmp(argv[i], "--by_draw") == 0) byKind = byDraw = true;
        else kept.push_back(argv[i]);
    }
    int count = static_cast<int>(kept.size());
    benchmark::Initialize(&count, kept.data());
    if (benchmark::ReportUnrecognizedArguments(count, kept.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
