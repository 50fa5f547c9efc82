// The text writer's draw of a frame's text: 8 writers of 256 glyphs (12,288 vertices) from a
// font archive loaded with its page textures, through the renderer into the device.
#include "graphic/Graphic.h"
#include "graphic/GraphicDevice.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/TextWriter.h"
#include "graphic/VramAllocator.h"
#include "platform/MainWindow.h"
#include "runtime/FileArchive.h"

#include "formats/DdsWriter.h"
#include "formats/FontWriter.h"
#include "formats/NarcWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A font of 256 glyphs on four 256 x 256 alpha-only pages (64 cells each).
std::vector<uint8_t> fontArchive()
{
    Formats::FontFile f;
    f.pageCount = 4;
    for (uint16_t c = 0x20; c < 0x20 + 4 * 64; ++c) f.glyphs.push_back({1, 18, 3, c, uint16_t(c - 0x20)});
    Formats::FontArchiveEntry entry;
    entry.file = Formats::buildFontFile(f);
    Formats::DdsImage image;
    image.format = 65;
    image.width = image.height = 256;
    image.surfaces.push_back(Formats::makeImage(256, 256, 0xFF000000u));
    for (int p = 0; p < 4; ++p) entry.pages.push_back(Formats::ddsWrite(image));
    return Formats::buildFontArchive({entry});
}

// The frames, with the font and the writers gone before texture memory and the device.
void drawFrames(benchmark::State& state)
{
    ResArchiveFont font(nullptr);
    if (!font.load("vost/text/b/benchJapanese.narc", 0)) {
        state.SkipWithError("the font archive does not load");
        return;
    }
    // Each writer: 8 lines of 32 glyphs, runs of 8 glyphs per page.
    std::u16string lines[8];
    for (int l = 0; l < 8; ++l)
        for (int i = 0; i < 32; ++i) lines[l].push_back(char16_t(0x20 + ((i / 8) * 64) + (l * 8 + i % 8) % 64));
    std::vector<TextWriter*> writers;
    for (int w = 0; w < 8; ++w) {
        TextWriter* writer = new TextWriter(nullptr, 256);
        writer->setFont(&font);
        writer->reset();
        for (int l = 0; l < 8; ++l) {
            writer->setPosition(float(w * 10), float(l * 30));
            writer->writeText(lines[l].c_str());
        }
        writers.push_back(writer);
    }
    for (auto _ : state) {
        state.PauseTiming();
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        state.ResumeTiming();
        for (TextWriter* writer : writers) writer->draw();
        state.PauseTiming();
        graphic->present(2);
        GraphicDevice::finish();
        state.ResumeTiming();
    }
    for (TextWriter* writer : writers) delete writer;
}

void BM_DrawFrameOfText(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!graphic && (!mainWindowCreate() || !graphicsDeviceCreate() || !Graphic::create())) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    // The archive goes below an asset root in a private folder.
    char folder[] = "/tmp/bench_text_writer.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0 ||
        !Formats::writeFileBytesMakingFolders("gameAsset/ps4/gameAsset/vost/text/b/benchJapanese.narc", fontArchive())) {
        state.SkipWithError("cannot write the font archive");
        return;
    }
    vramInit();
    fileSystemInit();
    drawFrames(state);
    fileSystemTerm();
    vramTerm();
    Graphic::destroy();
    mainWindowDestroy();
}
BENCHMARK(BM_DrawFrameOfText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
