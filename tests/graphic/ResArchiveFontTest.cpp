#include "graphic/ResArchiveFont.h"
#include "graphic/ResTex.h"
#include "graphic/VramAllocator.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

#include "formats/DdsWriter.h"
#include "formats/FontWriter.h"
#include "formats/NarcWriter.h"
#include "support/HeadlessGraphics.h"
#include "support/AssetRootFixture.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace res_archive_font_test {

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

class ResArchiveFontTest : public AssetRootFixture {
protected:
    void writeArchive(const std::string& name, const std::vector<FontArchiveEntry>& fonts)
    {
        root.write(name, Formats::buildFontArchive(fonts));
    }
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

// A font file whose counts do not fit it fails the whole load: what follows it in the
// archive cannot be placed, so no font of the archive is kept.
TEST_F(ResArchiveFontTest, AFontThatDoesNotFitItsFileFailsTheLoad)
{
    struct Case {
        const char* what;
        void (*breakIt)(FontFile&);
    };
    const Case cases[] = {
        {"more glyphs than records", [](FontFile& f) { f.glyphCountOverride = 5000; }},
        {"more than 0xFFFF glyphs", [](FontFile& f) { f.glyphCountOverride = 0x10000; }},
    };
    writeArchive("vost/text/t/fontJapanese.narc", {entryOf(mainFont())});
    int n = 0;
    for (const Case& c : cases) {
        FontFile broken = mainFont();
        c.breakIt(broken);
        // Each case its own archive: closed archives stay cached under their names.
        const std::string name = "vost/text/t/broken" + std::to_string(n++) + "Japanese.narc";
        // A good font first: it is dropped with the rest, as are the fonts loaded before.
        writeArchive(name, {entryOf(smallFont({{0, 6, 1, u'B', 0}})), entryOf(broken)});
        ResArchiveFont font(nullptr);
        ASSERT_TRUE(font.load("vost/text/t/fontJapanese.narc", 0));
        EXPECT_FALSE(font.load(name.c_str(), 0)) << c.what;
        EXPECT_EQ(font.fontCount(), 0) << c.what;
        ::FontGlyph g;
        font.getGlyph(g, u'B');
        EXPECT_EQ(g.page, -1) << c.what;
        EXPECT_EQ(g.advance, 12) << c.what;
        EXPECT_EQ(font.lineHeight(), 24) << c.what;
    }

    // A font file cut inside its header is a broken font too, not a member to skip.
    Formats::NarcWriter narc;
    const std::vector<uint8_t> file = Formats::buildFontFile(mainFont());
    narc.add(std::vector<uint8_t>(file.begin(), file.begin() + 20));
    narc.add(pageDds(64, 0x40));
    root.write("vost/text/t/cutJapanese.narc", narc.build());
    ResArchiveFont font(nullptr);
    EXPECT_FALSE(font.load("vost/text/t/cutJapanese.narc", 0));
    EXPECT_EQ(font.fontCount(), 0);

    // The same resource loads a sound archive afterwards, and its unknown codes still
    // answer the unknown glyph.
    ASSERT_TRUE(font.load("vost/text/t/fontJapanese.narc", 0));
    ASSERT_EQ(font.fontCount(), 1);
    ::FontGlyph g;
    font.getGlyph(g, u'Z');
    EXPECT_EQ(g.page, -1);
    EXPECT_EQ(g.width, 12);
    EXPECT_EQ(g.block, nullptr);
    font.getGlyph(g, u'A');
    EXPECT_EQ(g.page, 0);
}

// A cell layout that does not fit its pages reads nothing outside the font: the font is kept,
// its glyphs answer their metrics, and a glyph whose cell lies on no page of the font is
// simply not drawable.
TEST_F(ResArchiveFontTest, ACellLayoutThatDoesNotFitItsPagesKeepsTheFont)
{
    struct Case {
        const char* what;
        void (*change)(FontFile&);
        int page;  // where glyph 0x0141 (cell 13) lands
    };
    const Case cases[] = {
        {"no pages", [](FontFile& f) { f.pageCount = 0; }, 1},
        {"a glyph on a page the font lacks", [](FontFile& f) { f.pageCount = 1; }, 1},
        {"a cell grid wider than the page", [](FontFile& f) { f.cellWidth = 17; }, 1},
        {"no cells per row", [](FontFile& f) { f.cellsPerRow = 0; }, -1},
        {"no rows", [](FontFile& f) { f.rowsPerPage = 0; }, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        FontFile odd = mainFont();
        c.change(odd);
        const std::string name = "vost/text/t/odd" + std::to_string(n++) + "Japanese.narc";
        writeArchive(name, {entryOf(smallFont({{0, 6, 1, u'B', 0}})), entryOf(odd)});
        ResArchiveFont font(nullptr);
        ASSERT_TRUE(font.load(name.c_str(), 0)) << c.what;
        EXPECT_EQ(font.fontCount(), 2) << c.what;
        EXPECT_EQ(font.metrics(0x0141).advance, 11) << c.what;
        ::FontGlyph g;
        font.getGlyph(g, 0x0141);
        EXPECT_EQ(g.fontIndex, 1) << c.what;
        EXPECT_EQ(g.advance, 11) << c.what;
        EXPECT_EQ(g.page, c.page) << c.what;
        EXPECT_EQ(g.texture, font.pageTexture(1, c.page)) << c.what;
        if (c.page < 0 || c.page >= odd.pageCount) {
            EXPECT_EQ(g.texture, nullptr) << c.what;
        }
        font.getGlyph(g, u'B');
        EXPECT_EQ(g.fontIndex, 0) << c.what;
        EXPECT_EQ(g.advance, 7) << c.what;
    }
}

// A font archive with 256 bytes damaged somewhere in it (its middle, and inside each of its
// members): the load never faults, the log names the archive (a line for each damaged member
// at most), and loading it again says nothing new.
TEST_F(ResArchiveFontTest, AnArchiveDamagedInTheMiddleIsNamedAndNotAgain)
{
    const std::vector<uint8_t> good = Formats::buildFontArchive({entryOf(mainFont()), entryOf(mainFont())});
    // The middle, and 8 bytes into each member's data (read from the archive's own table).
    std::vector<size_t> places = {good.size() / 2 - 128};
    const uint16_t members = uint16_t(good[Formats::kNarcMemberTable - 4] | good[Formats::kNarcMemberTable - 3] << 8);
    const std::string text(good.begin(), good.end());
    const size_t dataBase = text.find("GMIF") + 8;
    ASSERT_LT(dataBase, good.size());
    for (uint16_t m = 0; m < members; ++m) {
        const size_t entry = Formats::kNarcMemberTable + 8 * size_t(m);
        const uint32_t start = uint32_t(good[entry]) | uint32_t(good[entry + 1]) << 8 | uint32_t(good[entry + 2]) << 16;
        places.push_back(dataBase + start + 8);
    }
    ASSERT_EQ(places.size(), 7u);
    int n = 0;
    for (size_t place : places) {
        std::vector<uint8_t> bytes = good;
        const std::string name = "vost/text/f/damaged" + std::to_string(n++) + "Japanese.narc";
        SCOPED_TRACE(name);
        for (size_t i = 0; i < 256 && place + i < bytes.size(); ++i) bytes[place + i] ^= uint8_t(0xA5 + i);
        root.write(name, bytes);
        std::string err[2];
        for (std::string& said : err) {
            testing::internal::CaptureStderr();
            ResArchiveFont font(nullptr);
            font.load(name.c_str(), 0);
            for (char16_t code : {u'A', u'x', char16_t(0x0141), char16_t(0x3003)}) {
                ::FontGlyph glyph;
                font.getGlyph(glyph, code);
            }
            said = testing::internal::GetCapturedStderr();
        }
        int lines = 0, named = 0;
        for (size_t at = err[0].find('\n'); at != std::string::npos; at = err[0].find('\n', at + 1)) ++lines;
        for (size_t at = err[0].find(name); at != std::string::npos; at = err[0].find(name, at + 1)) ++named;
        EXPECT_GE(lines, 1) << err[0];
        EXPECT_LE(lines, 3) << err[0];
        EXPECT_EQ(named, lines) << "every line names the archive\n" << err[0];
        EXPECT_EQ(err[1], "") << "said again";
    }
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
        if (noRenderer()) return;
        vramInit();
        fileSystemInit();
    }
    void TearDown() override
    {
        if (!noRenderer()) {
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
    EXPECT_EQ(page1->heapPreference, 1);  // pages prefer heap 1, then 2, then 0
    EXPECT_EQ(font.pageTexture(0, 2), nullptr);
    EXPECT_EQ(font.pageTexture(1, 0), nullptr);
    EXPECT_EQ(font.pageTexture(-1, 0), nullptr);

    ::FontGlyph g;
    font.getGlyph(g, 0x0141);
    EXPECT_EQ(g.texture, page1);
    EXPECT_EQ(g.block, page1->block);
    EXPECT_EQ(g.pageFormat, 65u);

    // Pages keep no image data once copied to texture memory, and a glyph query sets its
    // page to linear filtering.
    EXPECT_EQ(page1->dataAddress(), nullptr);
    page1->setFilter(0);
    font.getGlyph(g, 0x0141);
    EXPECT_EQ(page1->filter, Filter::MinMagMipLinear);

    // A reload frees the previous pages' texture memory before taking new blocks.
    auto blocks = [] {
        int n = 0;
        for (int heap = 0; heap < kVramHeapCount; ++heap) n += vramHeaps[heap].blockCount();
        return n;
    };
    const int before = blocks();
    ASSERT_TRUE(font.load("vost/text/t/fontJapanese.narc", 0));
    EXPECT_EQ(blocks(), before);
}

TEST_F(ResArchiveFontPages, PagesAreCopiedToTextureMemoryEvenWhileTexturesKeepTheirData)
{
    root.write("vost/text/t/keepJapanese.narc", Formats::buildFontArchive({entryOf(mainFont())}));
    ResArchiveFont font(nullptr);
    resTexKeepData = true;
    const bool loaded = font.load("vost/text/t/keepJapanese.narc", 0);
    resTexKeepData = false;
    ASSERT_TRUE(loaded);
    for (int p = 0; p < 2; ++p) {
        ResTex* page = font.pageTexture(0, p);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->block, nullptr) << p;
        EXPECT_EQ(page->dataAddress(), nullptr) << p;
    }
}

// The shared glyph table: single glyphs of 32 x 32 texels, drawn one cell per character.
class FontSharedTest : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (noRenderer()) return;
        vramInit();
        resDatSystemInit();
    }
    void TearDown() override
    {
        fontReleaseShared();
        if (!noRenderer()) {
            graphic->setTexture(nullptr);
            resDatSystemTerm();
            vramTerm();
        }
        SharedRendererTest::TearDown();
    }

    // A 32 x 32 glyph texture of one opaque colour, its image copied to texture memory.
    ResTex* glyphTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        Formats::DdsImage image;
        image.format = 28;
        image.width = image.height = 32;
        image.surfaces.push_back(Formats::makeImage(32, 32, headlessRgba(r, g, b, 255)));
        files.push_back(Formats::ddsWrite(image));
        ResDat* record = resDatCreate(0);
        record->data = files.back().data();
        record->size = uint32_t(files.back().size());
        record->owns = 0;
        return ResTex::ResTexFromRecord(nullptr, record, 3);
    }

    static void expectCell(int left, int top, int size, uint32_t color)
    {
        for (int y = top + 1; y < top + size - 1; y += 3)
            for (int x = left + 1; x < left + size - 1; x += 3) ASSERT_EQ(headlessPixelAt(x, y), color) << x << "," << y;
        EXPECT_NE(headlessPixelAt(left - 1, top + size / 2), color);
        EXPECT_NE(headlessPixelAt(left + size, top + size / 2), color);
        EXPECT_NE(headlessPixelAt(left + size / 2, top - 1), color);
        EXPECT_NE(headlessPixelAt(left + size / 2, top + size), color);
    }

    std::list<std::vector<uint8_t>> files;
};

TEST_F(FontSharedTest, EntriesAreAddedDrawnAndReleased)
{
    const uint32_t red = headlessRgba(255, 0, 0, 255), green = headlessRgba(0, 255, 0, 255);
    const uint32_t black = headlessRgba(0, 0, 0, 255);
    EXPECT_LT(fontSharedTable().last, fontSharedTable().first);  // empty at start

    // Nothing in the table: nothing drawn, the width still counted.
    EXPECT_FLOAT_EQ(fontDrawText(100, 50, 32, 1.0f, 0, u"AB"), 64.0f);
    EXPECT_EQ(headlessPixelAt(116, 66), black);

    ResTex* a = glyphTexture(255, 0, 0);
    ResTex* b = glyphTexture(0, 255, 0);
    ASSERT_EQ(fontAddShared(u'A', a), 0);
    ASSERT_EQ(fontAddShared(u'B', b), 1);
    EXPECT_EQ(fontSharedTable().entries[1].texture, b);
    EXPECT_EQ(fontSharedTable().last, 1);

    // One 32-pixel cell per character; 'x' has no entry and leaves its cell empty.
    graphic->setColor(1.0f, 1.0f, 1.0f);
    graphic->setAlpha(1.0f);
    EXPECT_FLOAT_EQ(fontDrawText(100, 50, 32, 1.0f, 0, u"AxB"), 96.0f);
    expectCell(100, 50, 32, red);
    EXPECT_EQ(headlessPixelAt(148, 66), black);
    expectCell(164, 50, 32, green);

    // Scaled and centred on x: two 16-pixel cells either side of 400.
    EXPECT_FLOAT_EQ(fontDrawText(400, 200, 32, 0.5f, 1, u"BA"), 32.0f);
    expectCell(384, 200, 16, green);
    expectCell(400, 200, 16, red);

    // Released: the table is empty again and draws nothing.
    fontReleaseShared();
    EXPECT_LT(fontSharedTable().last, fontSharedTable().first);
    EXPECT_EQ(fontSharedTable().entries[0].texture, nullptr);
    graphic->selectTarget(0, true);
    fontDrawText(100, 50, 32, 1.0f, 0, u"AB");
    EXPECT_EQ(headlessPixelAt(116, 66), black);
    EXPECT_EQ(headlessPixelAt(148, 66), black);
}

TEST_F(FontSharedTest, GlyphsWithAnAdvanceStandAsCloseAsItSays)
{
    const uint32_t red = headlessRgba(255, 0, 0, 255), green = headlessRgba(0, 255, 0, 255);
    const uint32_t black = headlessRgba(0, 0, 0, 255);
    // 'i' moves the pen half a square, 'm' a whole one (no advance), as a face spaces them.
    ASSERT_EQ(fontAddShared(u'i', glyphTexture(255, 0, 0), 16), 0);
    ASSERT_EQ(fontAddShared(u'm', glyphTexture(0, 255, 0)), 1);
    graphic->setColor(1.0f, 1.0f, 1.0f);
    graphic->setAlpha(1.0f);
    // "im" from x 100: 16 + 32 pixels. The square of 'i' is centred on its 16 pixels
    // (92 to 124), that of 'm' follows at 116.
    EXPECT_FLOAT_EQ(fontDrawText(100, 50, 32, 1.0f, 0, u"im"), 48.0f);
    EXPECT_EQ(headlessPixelAt(94, 66), red);
    EXPECT_EQ(headlessPixelAt(90, 66), black);
    expectCell(116, 50, 32, green);
    // At half size and centred on 400: 16 + 8 pixels from 388; the square of 'm' at 388, that
    // of 'i' centred on its 8 pixels (400 to 416).
    EXPECT_FLOAT_EQ(fontDrawText(400, 200, 32, 0.5f, 1, u"mi"), 24.0f);
    EXPECT_EQ(headlessPixelAt(386, 208), black);
    EXPECT_EQ(headlessPixelAt(392, 208), green);
    EXPECT_EQ(headlessPixelAt(410, 208), red);
    EXPECT_EQ(headlessPixelAt(418, 208), black);
    // A character without an entry keeps a whole cell.
    EXPECT_FLOAT_EQ(fontDrawText(0, 0, 32, 1.0f, 0, u"ixi"), 64.0f);
}

TEST_F(FontSharedTest, RefusedEntriesStayTheCallers)
{
    ResTex* a = glyphTexture(255, 0, 0);
    ASSERT_EQ(fontAddShared(u'A', a), 0);
    ResTex* other = glyphTexture(0, 0, 255);
    EXPECT_EQ(fontAddShared(u'A', other), -1);     // already in the table
    EXPECT_EQ(fontAddShared(0xF805, other), -1);   // a control code
    EXPECT_EQ(fontAddShared(0, other), -1);
    EXPECT_EQ(fontAddShared(u'C', nullptr), -1);
    EXPECT_EQ(fontSharedTable().last, 0);
    delete other;

    // A texture of a task is taken off the task, so the task's end does not delete it.
    struct Owner : TaskBase {
        Owner() : TaskBase(0, nullptr) {}
    };
    taskSystemInit();
    Owner* owner = new Owner;
    ResTex* owned = new ResTex(owner, 3);
    ASSERT_EQ(fontAddShared(u'O', owned), 1);
    EXPECT_EQ(owned->ownerHead, nullptr);
    TaskBase::kill(owner);
    taskSystemTerm();
    EXPECT_EQ(fontSharedTable().entries[1].texture, owned);  // deleted by the release only

    // A full table takes nothing more.
    for (int i = 2; i < kFontSharedCapacity; ++i)
        ASSERT_EQ(fontAddShared(uint16_t(0x4E00 + i), new ResTex(nullptr, 3)), i);
    ResTex* extra = new ResTex(nullptr, 3);
    EXPECT_EQ(fontAddShared(u'Z', extra), -1);
    delete extra;
    EXPECT_FLOAT_EQ(fontDrawText(0, 0, 10, 2.0f, 0, nullptr), 0.0f);
}

} // namespace

} // namespace res_archive_font_test
