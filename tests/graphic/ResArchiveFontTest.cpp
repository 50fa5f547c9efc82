#include "graphic/ResArchiveFont.h"
#include "graphic/ResTex.h"
#include "graphic/VramAllocator.h"
#include "runtime/FileArchive.h"

#include "formats/DdsWriter.h"
#include "formats/FontWriter.h"
#include "formats/NarcWriter.h"
#include "support/HeadlessGraphics.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

namespace {

using Formats::FontArchiveEntry;
using Formats::FontFile;
using Formats::FontGlyph;

// An alpha-only page, as the font builder writes them.
std::vector<uint8_t> pageDds(int size, uint8_t alpha)
{
    Formats::DdsImage image;
    image.format = 65;
    image.width = image.height = uint32_t(size);
    image.surfaces.push_back(Formats::makeImage(uint32_t(size), uint32_t(size), uint32_t(alpha)));
    return Formats::ddsWrite(image);
}

// A font of two 64 x 64 pages, cells 16 x 20 (4 per row, 3 rows: 12 cells a page),
// characters 12 x 14.
FontFile smallFont(std::vector<FontGlyph> glyphs)
{
    FontFile f;
    f.pageCount = 2;
    f.pageWidth = f.pageHeight = 64;
    f.cellsPerRow = 4;
    f.rowsPerPage = 3;
    f.charWidth = 12;
    f.charHeight = 14;
    f.cellWidth = 16;
    f.cellHeight = 20;
    f.glyphs = std::move(glyphs);
    return f;
}

FontArchiveEntry entryOf(const FontFile& f)
{
    FontArchiveEntry e;
    e.file = Formats::buildFontFile(f);
    for (int p = 0; p < f.pageCount; ++p) e.pages.push_back(pageDds(f.pageWidth, uint8_t(0x40 + p)));
    return e;
}

class ResArchiveFontTest : public ::testing::Test {
protected:
    void SetUp() override { fileSystemInit(); }
    void TearDown() override { fileSystemTerm(); }

    void writeArchive(const std::string& name, const std::vector<FontArchiveEntry>& fonts)
    {
        root.write(name, Formats::buildFontArchive(fonts));
    }

    TempAssetRoot root;
};

// Glyph records: 'A' twice (the first counts), 'A' + 0x100 in the same bucket, a glyph
// whose cell lies on a page but beyond the glyph count, and fillers up to 16 glyphs.
FontFile mainFont()
{
    std::vector<FontGlyph> glyphs = {
        {-2, 9, 3, u'A', 5},      // page 0, column 1, row 1
        {0, 7, 1, u'A', 0},       // the same code again: never answers
        {1, 8, 2, 0x0141, 13},    // page 1, column 1, row 0
        {0, 5, 0, u'x', 20},      // cell 20 is not below the glyph count of 16
    };
    for (uint16_t i = 0; glyphs.size() < 16; ++i) glyphs.push_back({0, 4, 0, uint16_t(0x3000 + i), 1});
    return smallFont(glyphs);
}

TEST_F(ResArchiveFontTest, AnEmptyResourceAnswersTheDefaults)
{
    ResArchiveFont font(nullptr);
    EXPECT_EQ(font.lineHeight(), 24);
    EXPECT_EQ(font.charWidth(), 12);
    EXPECT_EQ(font.advanceOf(u'A'), 12);
    ::FontGlyph glyph;
    glyph.page = 3;
    font.getGlyph(glyph, u'A');
    EXPECT_EQ(glyph.page, -1);
    EXPECT_EQ(glyph.block, nullptr);
    EXPECT_EQ(glyph.texture, nullptr);
    EXPECT_EQ(glyph.advance, 12);
    EXPECT_EQ(glyph.height, 10);
    EXPECT_EQ(glyph.sourceX, 16);
    EXPECT_EQ(font.pageTexture(0, 0), nullptr);
}

TEST_F(ResArchiveFontTest, GlyphRecordsComeFromTheirCells)
{
    writeArchive("vost/text/t/fontJapanese.narc", {entryOf(mainFont())});
    ResArchiveFont font(nullptr);
    ASSERT_TRUE(font.load("vost/text/t/fontJapanese.narc", 0));
    ASSERT_EQ(font.fontCount(), 1);
    EXPECT_EQ(font.lineHeight(), 14);
    EXPECT_EQ(font.charWidth(), 12);

    ::FontGlyph g;
    font.getGlyph(g, u'A');
    EXPECT_EQ(g.left, -2);
    EXPECT_EQ(g.width, 9);
    EXPECT_EQ(g.advance, 10);
    EXPECT_EQ(g.height, 14);
    EXPECT_EQ(g.page, 0);
    EXPECT_EQ(g.sourceX, 14);  // -2 + 1 x 16
    EXPECT_EQ(g.sourceY, 20);  // row 1 x 20
    EXPECT_EQ(g.marginX, 2);
    EXPECT_EQ(g.marginY, 3);
    EXPECT_EQ(g.pageWidth, 64);
    EXPECT_EQ(g.fontIndex, 0);
    const FontMetrics m = font.metrics(u'A');
    EXPECT_EQ(m.left, -2);
    EXPECT_EQ(m.width, 9);
    EXPECT_EQ(m.advance, 10);

    // 0x0141 shares bucket 0x41 with 'A' and is found too, on page 1.
    font.getGlyph(g, 0x0141);
    EXPECT_EQ(g.width, 8);
    EXPECT_EQ(g.page, 1);
    EXPECT_EQ(g.sourceX, 17);
    EXPECT_EQ(g.sourceY, 0);

    // A cell index not below the glyph count answers the unknown glyph.
    font.getGlyph(g, u'x');
    EXPECT_EQ(g.page, -1);
    EXPECT_EQ(g.width, 12);
    EXPECT_EQ(font.advanceOf(u'?'), 12);
}

TEST_F(ResArchiveFontTest, LaterFontsFillInWhatEarlierOnesLack)
{
    FontFile second = smallFont({{0, 6, 1, u'B', 0}, {0, 3, 0, u'A', 1}});
    second.charHeight = 18;
    writeArchive("vost/text/t/twoJapanese.narc", {entryOf(mainFont()), entryOf(second)});
    ResArchiveFont font(nullptr);
    ASSERT_TRUE(font.load("vost/text/t/twoJapanese.narc", 0));
    ASSERT_EQ(font.fontCount(), 2);
    ::FontGlyph g;
    font.getGlyph(g, u'B');
    EXPECT_EQ(g.fontIndex, 1);
    EXPECT_EQ(g.width, 6);
    EXPECT_EQ(g.height, 18);
    font.getGlyph(g, u'A');
    EXPECT_EQ(g.fontIndex, 0);
    EXPECT_EQ(font.lineHeight(), 14);  // the first font's
}

TEST_F(ResArchiveFontTest, AMemberThatIsNoFontIsSkipped)
{
    // Archive: garbage, then a font and its two pages.
    Formats::NarcWriter narc;
    narc.add(std::vector<uint8_t>(80, 0x5A));
    const FontArchiveEntry good = entryOf(smallFont({{0, 6, 1, u'B', 0}}));
    narc.add(good.file);
    for (const auto& p : good.pages) narc.add(p);
    root.write("vost/text/t/mixedJapanese.narc", narc.build());
    ResArchiveFont font(nullptr);
    ASSERT_TRUE(font.load("vost/text/t/mixedJapanese.narc", 0));
    ASSERT_EQ(font.fontCount(), 1);
    EXPECT_EQ(font.metrics(u'B').width, 6);
}

TEST_F(ResArchiveFontTest, RefusedLoads)
{
    writeArchive("vost/text/t/fontJapanese.narc", {entryOf(mainFont())});
    root.write("vost/text/t/oldJapanese.fnt", entryOf(mainFont()).file);
    ResArchiveFont font(nullptr);
    ASSERT_TRUE(font.load("vost/text/t/fontJapanese.narc", 0));
    EXPECT_FALSE(font.load("vost/text/t/oldJapanese.fnt", 0));
    EXPECT_EQ(font.fontCount(), 1);  // a refused name keeps what was loaded
    EXPECT_FALSE(font.load("vost/text/t/missingJapanese.narc", 0));
    EXPECT_FALSE(font.load(nullptr, 0));
}

TEST_F(ResArchiveFontTest, AFontThatDoesNotFitItsFileIsNotUsed)
{
    FontFile broken = mainFont();
    broken.glyphCountOverride = 5000;  // more records than the file holds
    writeArchive("vost/text/t/brokenJapanese.narc", {entryOf(broken)});
    ResArchiveFont font(nullptr);
    EXPECT_TRUE(font.load("vost/text/t/brokenJapanese.narc", 0));
    EXPECT_EQ(font.fontCount(), 0);
    ::FontGlyph g;
    font.getGlyph(g, u'A');
    EXPECT_EQ(g.page, -1);
    EXPECT_EQ(g.advance, 12);
}

TEST(FontDefault, IsOneSharedFontEmptyAtStart)
{
    ResSharedFont* font = fontGetDefault();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, fontGetDefault());
    EXPECT_EQ(font->lineHeight(), 24);
    EXPECT_EQ(font->fontCount(), 0);
}

// With a device: pages become textures with a copy in texture memory, so glyphs draw.
class ResArchiveFontPages : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (IsSkipped()) return;
        vramInit();
        fileSystemInit();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            fileSystemTerm();
            vramTerm();
        }
        SharedRendererTest::TearDown();
    }
    TempAssetRoot root;
};

TEST_F(ResArchiveFontPages, PagesAreDrawableTextures)
{
    root.write("vost/text/t/fontJapanese.narc", Formats::buildFontArchive({entryOf(mainFont())}));
    ResArchiveFont font(nullptr);
    ASSERT_TRUE(font.load("vost/text/t/fontJapanese.narc", 0));
    ResTex* page1 = font.pageTexture(0, 1);
    ASSERT_NE(page1, nullptr);
    EXPECT_EQ(page1->width, 64);
    EXPECT_EQ(page1->format, 65u);
    ASSERT_NE(page1->block, nullptr);
    EXPECT_EQ(font.pageTexture(0, 2), nullptr);
    EXPECT_EQ(font.pageTexture(1, 0), nullptr);
    EXPECT_EQ(font.pageTexture(-1, 0), nullptr);

    ::FontGlyph g;
    font.getGlyph(g, 0x0141);
    EXPECT_EQ(g.texture, page1);
    EXPECT_EQ(g.block, page1->block);
    EXPECT_EQ(g.pageFormat, 65u);

    // A reload frees the previous pages' texture memory before taking new blocks.
    const int blocks = vramHeaps[0].blockCount();
    ASSERT_TRUE(font.load("vost/text/t/fontJapanese.narc", 0));
    EXPECT_EQ(vramHeaps[0].blockCount(), blocks);
}

} // namespace
