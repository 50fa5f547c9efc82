// The text writer draws its code buffer: glyphs read back from the framebuffer where the
// layout puts them, in their colour, with shadow, scale and rotation.
#include "graphic/TextWriter.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/GraphicShared.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/ResArchiveFont.h"
#include "graphic/ResTex.h"
#include "graphic/VramAllocator.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

#include "formats/DdsWriter.h"
#include "formats/FontWriter.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuHarness.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace text_writer_test {

namespace {

constexpr uint32_t kBlack = headlessRgba(0, 0, 0, 255);

// A font of one 64 x 64 page: cells 16 x 20, characters 12 x 14 (margins 2 and 3). 'A'
// (bearing 2, width 10, advance 18) sits in cell 5 (column 1, row 1), 'B' (bearing 0,
// width 8, advance 9) in cell 2. Only the texels each glyph is drawn from are opaque, so a
// quad sampling the wrong texels shows nothing.
std::vector<uint8_t> fontArchive()
{
    Formats::FontFile f;
    f.pageCount = 1;
    f.pageWidth = f.pageHeight = 64;
    f.cellsPerRow = 4;
    f.rowsPerPage = 3;
    f.charWidth = 12;
    f.charHeight = 14;
    f.cellWidth = 16;
    f.cellHeight = 20;
    f.glyphs = {{2, 10, 6, u'A', 5}, {0, 8, 1, u'B', 2}};
    for (uint16_t i = 0; f.glyphs.size() < 12; ++i) f.glyphs.push_back({0, 4, 0, uint16_t(0x3000 + i), 11});

    Formats::DdsImage image;
    image.format = 65;
    image.width = image.height = 64;
    Formats::RgbaImage page = Formats::makeImage(64, 64, 0x00FFFFFFu);
    auto opaque = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) page.at(uint32_t(x), uint32_t(y))[3] = 255;
    };
    opaque(2 + 16, 20, 10 + 4, 14 + 6);  // 'A': source (A + column x 16, row x 20), B + 2mx by H + 2my
    opaque(0 + 32, 0, 8 + 4, 14 + 6);    // 'B'
    image.surfaces.push_back(page);

    Formats::FontArchiveEntry entry;
    entry.file = Formats::buildFontFile(f);
    entry.pages.push_back(Formats::ddsWrite(image));
    return Formats::buildFontArchive({entry});
}

class TextWriterTest : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (noRenderer()) return;
        vramInit();
        fileSystemInit();
        root.write("vost/text/t/fontJapanese.narc", fontArchive());
        font = new ResArchiveFont(nullptr);
        ASSERT_TRUE(font->load("vost/text/t/fontJapanese.narc", 0));
        ASSERT_NE(font->pageTexture(0, 0), nullptr);
        writer = new TextWriter(nullptr, 64);
        writer->setFont(font);
    }
    void TearDown() override
    {
        delete writer;
        delete font;
        if (!noRenderer()) {
            fileSystemTerm();
            vramTerm();
        }
        SharedRendererTest::TearDown();
    }

    // Text at a position in a colour, drawn once.
    void drawText(const char16_t* text, float x, float y, uint32_t color = 0xFFFFFFFFu)
    {
        writer->reset();
        writer->setColor32(color);
        writer->setPosition(x, y);
        writer->writeText(text);
        writer->draw();
    }

    // Every pixel strictly inside the rectangle has the colour, the ring just outside not.
    static void expectBox(int left, int top, int right, int bottom, uint32_t color)
    {
        for (int y = top + 1; y < bottom - 1; y += 3)
            for (int x = left + 1; x < right - 1; x += 3) ASSERT_EQ(headlessPixelAt(x, y), color) << x << "," << y;
        EXPECT_NE(headlessPixelAt(left - 1, (top + bottom) / 2), color);
        EXPECT_NE(headlessPixelAt(right, (top + bottom) / 2), color);
        EXPECT_NE(headlessPixelAt((left + right) / 2, top - 1), color);
        EXPECT_NE(headlessPixelAt((left + right) / 2, bottom), color);
    }

    TempAssetRoot root;
    ResArchiveFont* font = nullptr;
    TextWriter* writer = nullptr;
};

TEST_F(TextWriterTest, GlyphsLandWhereTheLayoutPutsThem)
{
    const uint32_t used = graphicShared.vertexUsed;
    drawText(u"AB", 100, 50);
    // Two glyphs of one page: one batch of twelve vertices.
    EXPECT_EQ(graphicShared.vertexUsed, used + 12);
    // 'A': x from 100 + (2 + 2) over 10 + 4, y from 50 + 3 over 14 + 6.
    expectBox(104, 53, 118, 73, headlessRgba(255, 255, 255, 255));
    // 'B' after the advance of 18: x from 118 + 2 over 8 + 4.
    expectBox(120, 53, 132, 73, headlessRgba(255, 255, 255, 255));
    EXPECT_EQ(headlessPixelAt(134, 60), kBlack);
}

// A window part way through fading: its frame holds 40 % alpha (102 of 255), and the label
// box on it takes the frame's colour (flags 32), the loose box keeps its own.
const char* const kFadingWindow = R"({"frameRate": 60, "startScene": 0,
  "camera": {"name": "ui", "id": 0, "eye": [0, 0, 1303.6753], "target": [0, 0, 0], "fov": 8192, "near": 1, "far": 10000},
  "scenes": [{"name": "window", "id": 0, "width": 1920, "height": 1080, "layers": [
    {"name": "window", "id": 0, "3d": true, "casts": [
      {"name": "frame", "id": 1, "kind": "plain", "position": [0, 0, 0], "color": [255, 255, 255, 102], "children": [
        {"name": "label", "id": 2, "kind": "image", "flags": 32, "display": false, "position": [0, 80, 0],
         "image": {"width": 400, "height": 60, "crops": []}},
        {"name": "loose", "id": 3, "kind": "image", "display": false, "position": [0, -80, 0],
         "image": {"width": 400, "height": 60, "crops": []}}]}],
     "animations": []}]}]})";

// Text placed on a box of a window that is fading in or out comes and goes with the window:
// white on black is drawn at the window's 40 %, a grey of 102; on a box that keeps its own
// colour it stays white.
TEST_F(TextWriterTest, TextOnAFadingWindowIsDrawnWithTheWindowsStrength)
{
    FlitmarkTestAllocator::install();
    Flitmark::setAspectRatio(1.0f);
    Flitmark::setScreenSize(Flitmark::packScreenSize(1920, 1080));
    resDatSystemInit();
    ResFlitmarkProject* project = MenuHarness::projectFromJson(kFadingWindow, nullptr);
    ASSERT_NE(project, nullptr);
    auto* player = new FlitmarkScenePlayer(nullptr, project, "window");
    player->setVisible(true);
    player->updateScene();
    Flitmark::LayerHandle window = player->findLayer("window");
    ASSERT_TRUE(window);
    const struct {
        const char* cast;
        int grey;
    } cases[] = {{"label", 102}, {"loose", 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cast);
        graphic->selectTarget(0, true);
        writer->anchor.set(window->findCast(c.cast));
        drawText(u"A", 100, 50);
        const uint32_t pixel = headlessPixelAt(111, 63);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(static_cast<int>((pixel >> (8 * channel)) & 0xFF), c.grey, 2) << "channel " << channel;
    }
    writer->anchor.clear();
    window.release();
    delete player;
    delete project;
    resDatSystemTerm();
    Flitmark::setScreenSize(0);
}

TEST_F(TextWriterTest, ColourScaleAndUnknownCodes)
{
    // An unknown code draws nothing and leaves the cursor where it was.
    writer->reset();
    writer->setColor32(0x00FF00FFu);
    writer->setScale(2, 2);
    writer->setPosition(200, 100);
    writer->writeText(u"?A");
    writer->draw();
    expectBox(208, 106, 236, 146, headlessRgba(0, 255, 0, 255));
}

TEST_F(TextWriterTest, ShadowIsDrawnBehindTheText)
{
    writer->reset();
    writer->shadowColor = 0xFF0000FFu;
    writer->shadowX = 4;
    writer->shadowY = 5;
    writer->shadowDepth = 0.5f;
    writer->reset();
    writer->setPosition(100, 50);
    writer->writeText(u"A");
    writer->draw();
    // Text over the shadow where they overlap, the shadow where only it is.
    EXPECT_EQ(headlessPixelAt(110, 60), headlessRgba(255, 255, 255, 255));
    EXPECT_EQ(headlessPixelAt(120, 75), headlessRgba(255, 0, 0, 255));
    EXPECT_EQ(headlessPixelAt(106, 75), kBlack);

    // A shadow colour of alpha 0 draws no shadow, offsets or not.
    graphic->selectTarget(0, true);
    writer->shadowColor = 0xFF000000u;
    writer->reset();
    writer->setPosition(100, 50);
    writer->writeText(u"A");
    const uint32_t used = graphicShared.vertexUsed;
    writer->draw();
    EXPECT_EQ(graphicShared.vertexUsed, used + 6);
    EXPECT_EQ(headlessPixelAt(120, 75), kBlack);
}

TEST_F(TextWriterTest, RotationTurnsAboutTheFirstGlyphsCorner)
{
    writer->angle = 0x4000;  // a quarter turn
    drawText(u"A", 100, 50);
    // The 14 x 20 box from (104, 53) turns onto 20 x 14 above that corner.
    expectBox(104, 39, 124, 53, headlessRgba(255, 255, 255, 255));
}

TEST_F(TextWriterTest, AnEmptyBufferDrawsNothingAndKeepsTheMatrix)
{
    graphic->translate(5, 6, 0);
    const Matrix44 before = graphic->currentMatrix();
    const int depth = graphic->matrixDepth();
    const uint32_t used = graphicShared.vertexUsed;
    writer->reset();
    writer->draw();
    EXPECT_EQ(graphicShared.vertexUsed, used);
    EXPECT_EQ(graphic->matrixDepth(), depth);
    EXPECT_EQ(std::memcmp(&graphic->currentMatrix(), &before, sizeof before), 0);
    // Glyphs are placed in screen pixels whatever the caller's matrix was.
    drawText(u"A", 100, 50);
    expectBox(104, 53, 118, 73, headlessRgba(255, 255, 255, 255));
    graphic->loadIdentity();
}

TEST_F(TextWriterTest, ACustomGlyphNeedsItsImageInTextureMemory)
{
    // The custom glyph's texture: the page of a second copy of the font.
    ResArchiveFont images(nullptr);
    ASSERT_TRUE(images.load("vost/text/t/fontJapanese.narc", 0));
    ResTex* page = images.pageTexture(0, 0);
    ASSERT_NE(page, nullptr);
    TextCustomGlyph table[] = {{u'C', 12, page}};
    ASSERT_TRUE(writer->setCustomGlyphs(table, 0));
    // The custom glyph draws the texture's middle 12 columns (26..37) over its whole height:
    // 'A''s opaque texels (columns up to 31, rows 20..39) on the left, 'B''s (columns from
    // 32, rows 0..19) on the right.
    drawText(u"C", 300, 200);
    const uint32_t white = headlessRgba(255, 255, 255, 255);
    EXPECT_EQ(headlessPixelAt(309, 210), white);
    EXPECT_EQ(headlessPixelAt(302, 230), white);
    // Transparent texels write alpha 0 over the black (blend mode 1 writes source alpha).
    EXPECT_EQ(headlessPixelAt(302, 210), 0u);
    EXPECT_EQ(headlessPixelAt(309, 230), 0u);
    EXPECT_EQ(headlessPixelAt(309, 262), 0u);
    EXPECT_EQ(headlessPixelAt(313, 210), kBlack);

    // Without its block the glyph is not drawn and the cursor does not move.
    graphic->selectTarget(0, true);
    VramBlock* block = page->block;
    page->block = nullptr;
    drawText(u"CA", 300, 200);
    page->block = block;
    expectBox(304, 203, 318, 223, headlessRgba(255, 255, 255, 255));
}

TEST_F(TextWriterTest, ACustomGlyphHoldingItsImageIsCopiedToTextureMemoryFirst)
{
    // A texture made while textures keep their image data: no block yet.
    Formats::DdsImage image;
    image.format = 28;
    image.width = 16;
    image.height = 20;
    image.surfaces.push_back(Formats::makeImage(16, 20, headlessRgba(255, 255, 255, 255)));
    std::vector<uint8_t> file = Formats::ddsWrite(image);
    ResDat* record = resDatCreate(0);
    record->data = file.data();
    record->size = uint32_t(file.size());
    record->owns = 0;
    resTexKeepData = true;
    ResTex* texture = ResTex::ResTexFromRecord(nullptr, record, 3);
    resTexKeepData = false;
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->block, nullptr);
    ASSERT_NE(texture->dataAddress(), nullptr);

    TextCustomGlyph table[] = {{u'C', 12, texture}};
    ASSERT_TRUE(writer->setCustomGlyphs(table, 0));
    drawText(u"CA", 300, 200);
    EXPECT_NE(texture->block, nullptr);
    // The glyph: 12 wide, the texture's 20 rows high; 'A' follows 12 pixels on.
    expectBox(300, 200, 312, 220, headlessRgba(255, 255, 255, 255));
    EXPECT_EQ(headlessPixelAt(313, 202), kBlack);
    expectBox(316, 203, 330, 223, headlessRgba(255, 255, 255, 255));
    writer->setCustomGlyphs(nullptr, -1);
    delete texture;
}

} // namespace

} // namespace text_writer_test
