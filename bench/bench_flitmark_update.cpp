// UI library: one frame of a busy layout scene. Ten layers of 100 image casts, each cast
// moved, turned and faded by three tracks of a looping animation: the whole update
// (clock, track values, world matrices and colours down the trees). Then the same scene
// at rest: every animation has finished, so a frame only walks the trees.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"

namespace {

constexpr int kLayers = 10;
constexpr int kCasts = 100;
constexpr int kEndFrame = 120;

std::vector<uint8_t> busyLayout()
{
    swif::Layout layout;
    swif::TextureList list{"ui", {}};
    list.textures.push_back({"sheet", 512, 512, 0, std::vector<swif::Cell>(16)});
    layout.textureLists.push_back(list);
    swif::Scene scene;
    scene.name = "busy";
    for (int l = 0; l < kLayers; ++l) {
        swif::Layer layer;
        layer.name = "layer" + std::to_string(l);
        swif::Animation animation;
        animation.name = "loop";
        animation.id = 1;
        animation.endFrame = kEndFrame;
        animation.loop = true;
        // A group cast with ten image casts under each of ten roots.
        for (int c = 0; c < kCasts; ++c) {
            swif::Cast cast;
            cast.name = "cast" + std::to_string(c);
            cast.id = static_cast<uint32_t>(c);
            cast.flags = 1 | 0x20 | 0x40;
            cast.image.width = cast.image.height = 32.0f;
            cast.image.crops[0] = {{0, 0, static_cast<int16_t>(c % 16)}};
            cast.data.position[0] = static_cast<float>(c * 10);
            swif::addCast(layer, cast, c % 10 == 0 ? -1 : (c / 10) * 10);
            swif::Binding binding;
            binding.castId = static_cast<uint16_t>(c);
            swif::Track move;
            move.property = 0;
            move.flags = 0x11;
            move.last = kEndFrame;
            move.keys = {{0, 0.0}, {kEndFrame / 2, 200.0}, {kEndFrame, 0.0}};
            swif::Track turn;
            turn.property = 5;
            turn.flags = 0x41;
            turn.last = kEndFrame;
            turn.keys = {{0, 0.0}, {kEndFrame, 65536.0}};
            swif::Track fade;
            fade.property = 24;
            fade.flags = 0x12;
            fade.last = kEndFrame;
            fade.keys = {{0, 1.0, 0.0f, 0.0f}, {kEndFrame / 2, 0.2, 0.0f, 0.0f}, {kEndFrame, 1.0, 0.0f, 0.0f}};
            binding.tracks = {move, turn, fade};
            animation.bindings.push_back(binding);
        }
        layer.animations.push_back(animation);
        scene.layers.push_back(layer);
    }
    layout.scenes.push_back(scene);
    return swif::writeSwif(layout);
}

struct BusyScene {
    BusyScene() : bytes(busyLayout())
    {
        Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        Flitmark::setScreenSize(Flitmark::packScreenSize(1920, 1080));
        project = Flitmark::createProject(bytes.data(), bytes.size(), false);
        scene = project->findScene("busy");
    }
    std::vector<uint8_t> bytes;
    Flitmark::ProjectHandle project;
    Flitmark::SceneHandle scene;
};

void BM_UpdateAnimatedScene(benchmark::State& state)
{
    BusyScene busy;
    for (auto _ : state)
        busy.scene->update(1.0f / 60.0f);
    state.counters["casts"] = kLayers * kCasts;
}
BENCHMARK(BM_UpdateAnimatedScene)->Unit(benchmark::kMicrosecond);

void BM_UpdateSceneAtRest(benchmark::State& state)
{
    BusyScene busy;
    for (Flitmark::LayerIterator it = busy.scene->layersBegin(); it.notEqual(busy.scene->layersEnd()); it.next()) {
        Flitmark::Layer* layer = it.get();
        layer->keepLoop = true;
        layer->loop = false;
        layer->playAnimationById(1);
        layer->setFrame(static_cast<float>(kEndFrame));
    }
    busy.scene->update(1.0f / 60.0f); // the last values once, then nothing changes
    for (auto _ : state)
        busy.scene->update(1.0f / 60.0f);
    state.counters["casts"] = kLayers * kCasts;
}
BENCHMARK(BM_UpdateSceneAtRest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
