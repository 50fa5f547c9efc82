// UI library: reading a large layout (checks, relocation, project and scenes) and cloning
// its scene, as a screen does when it opens a layout.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"

namespace {

// One scene of four layers with 500 casts each (image, slice and plain casts in trees),
// an animation per layer binding every cast with two tracks, and a texture list.
std::vector<uint8_t> largeLayout()
{
    swif::Layout layout;
    swif::TextureList list{"ui", {}};
    list.textures.push_back({"sheet", 1024, 1024, 0, std::vector<swif::Cell>(64)});
    layout.textureLists.push_back(list);
    swif::Scene scene;
    scene.name = "menu";
    for (int l = 0; l < 4; ++l) {
        swif::Layer layer;
        layer.name = "layer" + std::to_string(l);
        swif::Animation animation;
        animation.name = "in";
        animation.endFrame = 30;
        int parent = -1;
        for (int c = 0; c < 500; ++c) {
            swif::Cast cast;
            cast.name = "cast" + std::to_string(c);
            cast.id = static_cast<uint32_t>(c);
            cast.flags = static_cast<uint32_t>(c % 3 == 0 ? 1 : c % 3 == 1 ? 2 : 0);
            cast.image.crops[0] = {{0, 0, static_cast<int16_t>(c % 64)}};
            cast.slice.columns = cast.slice.rows = 3;
            int index = swif::addCast(layer, cast, c % 10 == 0 ? -1 : parent);
            if (c % 10 == 0)
                parent = index;
            swif::Binding binding;
            binding.castId = static_cast<uint16_t>(c);
            swif::Track alpha;
            alpha.keys = {{0, 0.0}, {30, 1.0}};
            swif::Track colour;
            colour.flags = 0x51;
            colour.keys = {{0, 0xff0000ff}, {15, 0xffffffff}, {30, 0xff00ff00}};
            binding.tracks = {alpha, colour};
            animation.bindings.push_back(binding);
        }
        layer.animations.push_back(animation);
        scene.layers.push_back(layer);
    }
    layout.scenes.push_back(scene);
    return swif::writeSwif(layout);
}

void BM_ReadAndCloneLayout(benchmark::State& state)
{
    Flitmark::setAllocator(&Flitmark::gameMemAllocator());
    const std::vector<uint8_t> pristine = largeLayout();
    std::vector<uint8_t> buffer(pristine.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(buffer.data(), pristine.data(), pristine.size()); // unrelocated again
        state.ResumeTiming();
        Flitmark::ProjectHandle project = Flitmark::createProject(buffer.data(), buffer.size(), false);
        Flitmark::SceneHandle clone = Flitmark::Scene::clone(project->findScene("menu"));
        benchmark::DoNotOptimize(clone.get());
    }
    state.counters["bytes"] = static_cast<double>(pristine.size());
}
BENCHMARK(BM_ReadAndCloneLayout)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
