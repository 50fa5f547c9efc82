// UI library: one frame of the heavier cast kinds. A layer of 100 nine-slice panels that
// move every frame, each dragging a blur trail of 8 copies; ten reference casts that each
// show an instance of a layer of 100 image casts; and a text of 64 characters set anew and
// laid out again.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/SwifWriter.h"
#include "graphic/Flitmark/BinaryData.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"

namespace {

constexpr int kPanels = 100;
constexpr int kShown = 100;
constexpr int kReferences = 10;
constexpr int kEndFrame = 120;

// Builds one slice cast. The id equals the index because the slide animation binds its tracks to
// casts by that number.
swif::Cast panel(int i)
{
    swif::Cast c;
    c.name = "panel" + std::to_string(i);
    c.id = static_cast<uint32_t>(i);
    c.flags = 2;
    swif::SliceData& s = c.slice;
    s.width = 100.0f;
    s.height = 60.0f;
    s.columns = s.rows = 3;
    s.fixedColumns = s.fixedRows = 2;
    s.fixedWidth = s.fixedHeight = 32.0f;
    s.crops = {{0, 0, 0}};
    // One entry for each square of the 3 by 3 grid, so this count has to follow columns and rows
    // if they change.
    s.cells.resize(9);
    for (swif::GridCell& g : s.cells)
        g.crop = 0;
    s.effect.kind = 1;
    // The length is the number of trail copies, so the 100 panels drag 800 copies between them.
    s.effect.blur.length = 8;
    s.effect.blur.interval = 1.0f;
    c.data.position[1] = static_cast<float>(i * 10);
    return c;
}

// Builds four layers that do not depend on each other's updates, except that the host layer refers
// to the shown layer by its position in the scene.
std::vector<uint8_t> kindsLayout()
{
    swif::Layout layout;
    swif::TextureList list{"ui", {}};
    list.textures.push_back({"sheet", 512, 512, 0, std::vector<swif::Cell>(4)});
    layout.textureLists.push_back(list);
    swif::Scene scene;
    scene.name = "kinds";

    swif::Layer panels;
    panels.name = "panels";
    swif::Animation slide;
    slide.name = "slide";
    slide.id = 1;
    slide.endFrame = kEndFrame;
    // Looping keeps the animation from ending at frame 120, however many updates a run makes.
    slide.loop = true;
    for (int i = 0; i < kPanels; ++i) {
        swif::addCast(panels, panel(i));
        swif::Track move;
        move.property = 0;
        move.flags = 0x11;
        move.last = kEndFrame;
        // The two keys span 1200 units in 120 frames, an average of 10 a frame, so a panel's
        // position differs from one update to the next.
        move.keys = {{0, 0.0}, {kEndFrame, 1200.0}};
        slide.bindings.push_back({static_cast<uint16_t>(i), {move}});
    }
    panels.animations = {slide};

    swif::Layer shown;
    shown.name = "shown";
    for (int i = 0; i < kShown; ++i) {
        swif::Cast c;
        c.name = "img" + std::to_string(i);
        c.id = static_cast<uint32_t>(i);
        c.flags = 1;
        c.image.width = c.image.height = 16.0f;
        c.data.position[0] = static_cast<float>(i * 16);
        swif::addCast(shown, c);
    }
    swif::Layer host;
    host.name = "host";
    for (int i = 0; i < kReferences; ++i) {
        swif::Cast r;
        r.name = "ref" + std::to_string(i);
        r.id = static_cast<uint32_t>(i);
        r.flags = 3;
        // An index into scene.layers, where 1 is the shown layer. Reordering the list assigned at
        // the end of this function would make the references show something else.
        r.reference.layer = 1;
        r.data.position[1] = static_cast<float>(i * 50);
        swif::addCast(host, r);
    }

    swif::Layer words;
    words.name = "words";
    swif::Cast text;
    text.name = "text";
    text.id = 1;
    text.flags = 1;
    text.image.flags = 0x100;
    text.image.width = 600.0f;
    text.image.height = 400.0f;
    text.image.hasText = true;
    text.image.text.flags = 1;
    // Only a starting text; the text benchmark replaces it before its first update.
    text.image.text.string = "A";
    text.image.text.lineHeight = 20;
    text.image.text.hasGlyphMap = true;
    // Maps the capitals alone, so a benchmark string needs to keep to them and spaces. The
    // remainder keeps the crop index within the sheet's four cells: A, code 65, takes crop 1 and
    // D, code 68, takes crop 0.
    for (uint16_t code = 'A'; code <= 'Z'; ++code)
        text.image.text.glyphs.push_back({code, {0, 0, static_cast<int16_t>(code % 4)}});
    swif::addCast(words, text);

    scene.layers = {panels, shown, host, words};
    layout.scenes.push_back(scene);
    return swif::writeSwif(layout);
}

// Order matters here: the allocator is set before the project is created, and the project is built
// on the bytes in place. Since bytes is declared first it is destroyed last, after the scene and
// project handles.
struct KindsScene {
    KindsScene() : bytes(kindsLayout())
    {
        Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        Flitmark::setScreenSize(Flitmark::packScreenSize(1920, 1080));
        project = Flitmark::createProject(bytes.data(), bytes.size(), false);
        scene = project->findScene("kinds");
    }
    Flitmark::LayerHandle layer(const char* name) const { return scene->findLayer(name); }
    std::vector<uint8_t> bytes;
    Flitmark::ProjectHandle project;
    Flitmark::SceneHandle scene;
};

void BM_MovingSlicesWithBlur(benchmark::State& state)
{
    KindsScene kinds;
    Flitmark::LayerHandle panels = kinds.layer("panels");
    // Each pass advances the layer by a sixtieth of a second, so the reported time is that of one
    // frame. Building the layout and the project happens before the loop and is not timed.
    for (auto _ : state)
        panels->update(1.0f / 60.0f);
    state.counters["panels"] = kPanels;
}
BENCHMARK(BM_MovingSlicesWithBlur)->Unit(benchmark::kMicrosecond);

void BM_ReferenceInstances(benchmark::State& state)
{
    KindsScene kinds;
    Flitmark::LayerHandle host = kinds.layer("host");
    for (auto _ : state)
        host->update(1.0f / 60.0f);
    // 100 casts seen through 10 references make 1000 cells per update. Only the host layer is
    // updated directly.
    state.counters["cells"] = kShown * kReferences;
}
BENCHMARK(BM_ReferenceInstances)->Unit(benchmark::kMicrosecond);

void BM_TextSetAndLayOut(benchmark::State& state)
{
    KindsScene kinds;
    Flitmark::LayerHandle words = kinds.layer("words");
    // A raw pointer taken from a temporary handle; it relies on the layer, held by words, to keep
    // the cast alive through the loop.
    Flitmark::ImageCast* text = Flitmark::asImageCast(words->findCast("text").get());
    const char* strings[2] = {"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AGAIN AND AGAIN AND ON",
                              "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS AND THEN SOME MORE OF THEM"};
    int i = 0;
    for (auto _ : state) {
        // The low bit of i alternates the strings, so each pass sets a text that differs from the
        // current one and a check for unchanged text could not skip the layout work.
        text->setText(strings[i++ & 1]);
        words->update(1.0f / 60.0f);
    }
}
BENCHMARK(BM_TextSetAndLayOut)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
