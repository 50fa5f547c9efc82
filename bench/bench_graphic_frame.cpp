// Cost of the renderer's frame on the headless software device: the clear of a begun
// frame with the present, and the shader-constant uploads the state operations make.
// Run from the build folder (the asset root holds the shaders).
#include "graphic/Graphic.h"
#include "graphic/GraphicDevice.h"
#include "graphic/GraphicShared.h"
#include "graphic/clsBasicShader.h"
#include "platform/MainWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

bool openRenderer(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!graphic && (!mainWindowCreate() || !graphicsDeviceCreate() || !Graphic::create())) {
        state.SkipWithError("no headless OpenGL device");
        return false;
    }
    graphic->selectTarget(0, true);
    return true;
}

void closeRenderer()
{
    Graphic::destroy();
    mainWindowDestroy();
}

// One frame with nothing drawn: beginFrame (clear of colour, depth and stencil) and present,
// waited for until the software rasteriser has finished it.
void BM_BeginFrameAndPresent(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    for (auto _ : state) {
        graphic->beginFrame();
        graphic->present(2);
        GraphicDevice::finish();
    }
    closeRenderer();
}
BENCHMARK(BM_BeginFrameAndPresent)->Unit(benchmark::kMillisecond);

// A view-offset change: two constant-block uploads (both shaders).
void BM_SetViewOffset(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    float x = 0.0f;
    for (auto _ : state) {
        x = x == 0.0f ? 1.0f : 0.0f;
        graphic->setViewOffset(x, 0.0f);
    }
    closeRenderer();
}
BENCHMARK(BM_SetViewOffset);

// A blend-mode change: the blend state is rebuilt and applied.
void BM_SetBlendMode(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    int mode = 0;
    for (auto _ : state) {
        mode = mode == 0 ? 2 : 0;
        graphic->setBlendMode(mode);
    }
    closeRenderer();
}
BENCHMARK(BM_SetBlendMode);

} // namespace

BENCHMARK_MAIN();
