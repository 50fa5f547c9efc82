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

// Present the frame and wait until the software rasteriser has finished it.
void presentAndFinish()
{
    graphic->present(2);
    GraphicDevice::finish();
}

// One frame untimed (the rasteriser compiles its code for the state at the first draw),
// then the timed ones.
template <class Frame>
void timeFrames(benchmark::State& state, Frame&& frame)
{
    frame();
    for (auto _ : state) frame();
}

// One frame with nothing drawn: beginFrame (clear of colour, depth and stencil) and present,
// waited for until the software rasteriser has finished it.
void BM_BeginFrameAndPresent(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    for (auto _ : state) {
        graphic->beginFrame();
        presentAndFinish();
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

// A 512x512 texture of one alpha with a game texture's sampler (linear filtering, no
// anisotropy), as the whole-screen layer benches draw it; false when the device made none.
struct LayerTexture {
    GraphicDevice::Texture texture;
    uint32_t sampler = 0;
};

bool makeLayerTexture(uint8_t alpha, LayerTexture* out)
{
    constexpr uint32_t kSide = 512;
    static uint8_t image[kSide * kSide * 4];
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        image[i * 4 + 0] = uint8_t(i);
        image[i * 4 + 1] = uint8_t(i >> 3);
        image[i * 4 + 2] = uint8_t(i >> 6);
        image[i * 4 + 3] = alpha;
    }
    GraphicDevice::TextureDesc desc;
    desc.width = desc.height = kSide;
    desc.format = 28;  // R8G8B8A8_UNORM
    const GraphicDevice::SubresourceData level{image, kSide * 4, kSide * kSide * 4};
    if (!GraphicDevice::createTexture(desc, &level, &out->texture)) return false;
    SamplerDesc samplerDesc = samplerDescInitial(0xB000);
    samplerDesc.filter = Filter::MinMagMipLinear;
    samplerDesc.maxAnisotropy = 1;
    out->sampler = GraphicDevice::createSampler(samplerDesc);
    return true;
}

void releaseLayerTexture(LayerTexture* layer)
{
    GraphicDevice::bindSampler(0, 0);
    GraphicDevice::releaseSampler(layer->sampler);
    GraphicDevice::releaseTexture(&layer->texture);
}

// Fill on the software rasteriser: whole-screen rectangles drawn like the stage background
// (textured with a game texture's sampler, alpha blended, through the basic shader),
// state.range(0) of them a frame, with the frame's clear and present, waited for until the
// rasteriser has finished. The time is the process's CPU time, the rasteriser's threads
// included: a wall-clock time on a shared machine says more about the other programs.
// state.range(1) is the texture's alpha: at 255 the layers are opaque and go to the device
// without blending, at 128 they blend.
void BM_WholeScreenLayers(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    LayerTexture layer;
    if (!makeLayerTexture(uint8_t(state.range(1)), &layer)) {
        state.SkipWithError("no texture");
        closeRenderer();
        return;
    }
    const int layers = static_cast<int>(state.range(0));
    auto frame = [&] {
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        GraphicDevice::bindTexture(0, layer.texture);
        GraphicDevice::bindSampler(0, layer.sampler);
        graphicShared.textureFlag = 1;
        basicShader.updateTextureFlag();
        graphic->setBlendMode(1);
        for (int i = 0; i < layers; ++i)
            graphic->drawTexRectCornersNormalized(0.0f, 0.0f, 1920.0f, 1080.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        presentAndFinish();
    };
    timeFrames(state, frame);
    releaseLayerTexture(&layer);
    closeRenderer();
}
BENCHMARK(BM_WholeScreenLayers)->ArgsProduct({{0, 1, 4}, {255, 128}})->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The same whole-screen layers through the UI layouts' shader, as the layouts draw their
// backgrounds and panels: crop 0 of a texture times the vertex colour and the scene colour,
// no layer mask, the premultiply flag off.
void BM_WholeScreenUiLayers(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    LayerTexture layer;
    if (!makeLayerTexture(255, &layer)) {
        state.SkipWithError("no texture");
        closeRenderer();
        return;
    }
    const int layers = static_cast<int>(state.range(0));
    GraphicVertex quad[4] = {};
    const float corners[4][2] = {{0, 0}, {1920, 0}, {0, 1080}, {1920, 1080}};
    for (int k = 0; k < 4; ++k) {
        quad[k].x = corners[k][0];
        quad[k].y = -corners[k][1];
        for (uint8_t& c : quad[k].color0) c = 255;
        quad[k].tex[0] = corners[k][0] / 1920.0f;
        quad[k].tex[1] = corners[k][1] / 1080.0f;
    }
    const float zero[4] = {0, 0, 0, 0};
    auto frame = [&] {
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        GraphicDevice::bindTexture(0, layer.texture);
        GraphicDevice::bindSampler(0, layer.sampler);
        graphic->setBlendMode(1);
        graphicShared.currentShaderIndex = 1;
        useShader(&basicShaderFM);
        basicShaderFM.setMatrix(graphicShared.projection);
        basicShaderFM.setVectorA(zero);
        basicShaderFM.setVectorB(zero);
        basicShaderFM.setVectorC(zero);
        basicShaderFM.setFlag(0);
        for (int i = 0; i < layers; ++i) {
            GraphicVertex* v = graphic->reserveVertices(0, 4);
            if (!v) break;
            for (int k = 0; k < 4; ++k) v[k] = quad[k];
            graphic->setBatchVertexCount(4);
            graphic->drawBatch(kTopologyTriangleStrip);
        }
        presentAndFinish();
    };
    timeFrames(state, frame);
    releaseLayerTexture(&layer);
    closeRenderer();
}
BENCHMARK(BM_WholeScreenUiLayers)->Arg(1)->Arg(4)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// A whole screen of a texture's texels laid onto the pixels one to one (512x512 tiles, alpha
// blended with an opaque texture, so the device draws them without blending), as the
// stage frames, panels and icons draw; state.range(0) is the tiles' offset in 1/8 pixel. At 0
// every pixel centre reads a texel centre and the device samples the nearest texel; at 4 the
// same fill is filtered between texels. The process's CPU time, rasteriser threads included.
void BM_WholeScreenTexelLayer(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    LayerTexture layer;
    if (!makeLayerTexture(255, &layer)) {
        state.SkipWithError("no texture");
        closeRenderer();
        return;
    }
    const float offset = static_cast<float>(state.range(0)) / 8.0f;
    auto frame = [&] {
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        GraphicDevice::bindTexture(0, layer.texture);
        GraphicDevice::bindSampler(0, layer.sampler);
        graphicShared.textureFlag = 1;
        basicShader.updateTextureFlag();
        graphic->setBlendMode(1);
        for (float y = 0.0f; y < 1080.0f; y += 512.0f)
            for (float x = 0.0f; x < 1920.0f; x += 512.0f)
                graphic->drawTexRectCornersNormalized(x + offset, y + offset, x + offset + 512.0f, y + offset + 512.0f,
                                                      0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        presentAndFinish();
    };
    timeFrames(state, frame);
    releaseLayerTexture(&layer);
    closeRenderer();
}
BENCHMARK(BM_WholeScreenTexelLayer)->Arg(0)->Arg(4)->ArgName("eighths")->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// What a frame's texture binds ask of the device's samplers: 32 binds, each letting go of the
// texture's sampler and making one of four descriptions (as textures with their own filter
// and addressing do), each followed by a small textured draw so the driver takes the sampler
// into its state; the frame is presented and waited for.
void BM_TextureBindSamplers(benchmark::State& state)
{
    if (!openRenderer(state)) return;
    static uint8_t image[16 * 16 * 4];
    GraphicDevice::TextureDesc desc;
    desc.width = desc.height = 16;
    desc.format = 28;
    const GraphicDevice::SubresourceData level{image, 16 * 4, sizeof image};
    GraphicDevice::Texture texture;
    if (!GraphicDevice::createTexture(desc, &level, &texture)) {
        state.SkipWithError("no texture");
        closeRenderer();
        return;
    }
    SamplerDesc kinds[4];
    for (int i = 0; i < 4; ++i) {
        kinds[i] = samplerDescInitial(0xB000);
        kinds[i].filter = (i & 1) ? Filter::MinMagMipPoint : Filter::MinMagMipLinear;
        kinds[i].maxAnisotropy = 1;
        kinds[i].addressU = kinds[i].addressV = (i & 2) ? AddressMode::Wrap : AddressMode::Clamp;
    }
    uint32_t held[32] = {};
    auto frame = [&] {
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        graphicShared.textureFlag = 1;
        basicShader.updateTextureFlag();
        GraphicDevice::bindTexture(0, texture);
        for (int i = 0; i < 32; ++i) {
            GraphicDevice::releaseSampler(held[i]);
            held[i] = GraphicDevice::createSampler(kinds[i & 3]);
            GraphicDevice::bindSampler(0, held[i]);
            graphic->drawTexRectCornersNormalized(float(i * 20), 0.0f, float(i * 20 + 16), 16.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        }
        presentAndFinish();
    };
    timeFrames(state, frame);
    GraphicDevice::bindSampler(0, 0);
    for (uint32_t& sampler : held) GraphicDevice::releaseSampler(sampler);
    GraphicDevice::releaseTexture(&texture);
    closeRenderer();
}
BENCHMARK(BM_TextureBindSamplers)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
