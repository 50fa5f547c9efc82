// Bitmap font files: glyph lookup through the code hash, cell placement, refusal of files
// whose records do not fit them, and cell layouts that do not fit their pages.

#include "graphic/FifParser.h"

#include "formats/FontWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace fif_parser_test {

namespace {

using Formats::FontFile;

FontFile sampleFont()
{
    FontFile f;
    f.pageCount = 2;
    f.pageWidth = 64;
    f.pageHeight = 64;
    f.cellsPerRow = 4;
    f.rowsPerPage = 2;
    f.cellWidth = 16;
    f.cellHeight = 20;
    f.charWidth = 12;
    f.charHeight = 16;
    f.glyphs = {
        {-3, 10, 2, 0x0041, 0},  // 'A'
        {1, 8, 1, 0x0141, 5},    // same bucket as 'A'
        {0, 6, 0, 0x0041, 1},    // duplicate 'A': never answers
        {2, 9, 255, 0x3042, 9},  // on page 1
        {0, 4, 4, 0x0042, 7},
    };
    // Fillers: a cell index is only drawable below the glyph count.
    for (uint16_t i = 0; i < 6; ++i) f.glyphs.push_back({0, 4, 4, uint16_t(u'a' + i), uint16_t(10 + i)});
    return f;
}

TEST(FifParser, CodesShareBucketsAndTheFirstDuplicateWins)
{
    const std::vector<uint8_t> bytes = Formats::buildFontFile(sampleFont());
    FifParser p;
    ASSERT_TRUE(p.parse(bytes.data(), bytes.size()));
    EXPECT_EQ(p.glyphCount(), 11u);
    EXPECT_EQ(p.find(0x0041), 0);
    EXPECT_EQ(p.find(0x0141), 1);
    EXPECT_EQ(p.find(0x3042), 3);
    EXPECT_EQ(p.find(0x0042), 4);
    EXPECT_EQ(p.find(0x0241), FifParser::kNone);
    EXPECT_EQ(p.find(0x0043), FifParser::kNone);

    const FifGlyphRecord a = p.record(0);
    EXPECT_EQ(a.left, -3);  // the bearing is a signed byte
    EXPECT_EQ(a.width, 10);
    EXPECT_EQ(a.right, 2);
    EXPECT_EQ(p.record(3).right, 255);

    EXPECT_EQ(p.pageCount(), 2);
    EXPECT_EQ(p.charHeight(), 16);
    EXPECT_EQ(p.cellWidth(), 16);
}

TEST(FifParser, CellIndicesRunAlongRowsThenPages)
{
    const std::vector<uint8_t> bytes = Formats::buildFontFile(sampleFont());
    FifParser p;
    ASSERT_TRUE(p.parse(bytes.data(), bytes.size()));
    struct Case {
        uint16_t cell;
        FifCell expected;
    };
    const Case cases[] = {{0, {0, 0, 0}}, {3, {0, 3, 0}}, {5, {0, 1, 1}}, {7, {0, 3, 1}}, {8, {1, 0, 0}}, {9, {1, 1, 0}}};
    for (const Case& c : cases) {
        const FifCell got = p.cellOf(c.cell);
        EXPECT_EQ(got.page, c.expected.page) << c.cell;
        EXPECT_EQ(got.column, c.expected.column) << c.cell;
        EXPECT_EQ(got.row, c.expected.row) << c.cell;
        int page = 0, x = 0, y = 0;
        Formats::fontCellOrigin(sampleFont(), c.cell, &page, &x, &y);
        EXPECT_EQ(page, got.page);
        EXPECT_EQ(x, got.column * 16);
        EXPECT_EQ(y, got.row * 20);
    }
}

TEST(FifParser, FontsThatDoNotFitTheirFileAreRefused)
{
    struct Defect {
        const char* name;
        std::function<void(FontFile&)> font;
        std::function<void(std::vector<uint8_t>&)> bytes;
    };
    const Defect defects[] = {
        {"wrong magic", nullptr, [](auto& b) { b[7] = 'G'; }},
        {"cut inside the header", nullptr, [](auto& b) { b.resize(0x30); }},
        {"cut inside the records", nullptr, [](auto& b) { b.resize(b.size() - 1); }},
        {"glyph count past the records", [](FontFile& f) { f.glyphCountOverride = int64_t(f.glyphs.size()) + 1; }, nullptr},
        {"glyph count of 2^32-1", [](FontFile& f) { f.glyphCountOverride = 0xFFFFFFFF; }, nullptr},
    };
    for (const Defect& d : defects) {
        FontFile f = sampleFont();
        if (d.font) d.font(f);
        std::vector<uint8_t> bytes = Formats::buildFontFile(f);
        if (d.bytes) d.bytes(bytes);
        FifParser p;
        EXPECT_FALSE(p.parse(bytes.data(), bytes.size())) << d.name;
        EXPECT_FALSE(p.parsed()) << d.name;
        EXPECT_EQ(p.find(0x0041), FifParser::kNone) << d.name;
    }
    FifParser p;
    EXPECT_FALSE(p.parse(nullptr, 100));
}

TEST(FifParser, ACellLayoutThatDoesNotFitItsPagesKeepsTheFont)
{
    // The layout reads nothing of the file: the font is kept and its glyphs still answer;
    // where a cell lands off the font's pages (or nowhere) is for the glyph query to judge.
    struct Case {
        const char* name;
        std::function<void(FontFile&)> change;
        FifCell cellOfB;  // the cell of 'B' (cell index 7)
    };
    const Case cases[] = {
        {"no pages", [](FontFile& f) { f.pageCount = 0; }, {0, 3, 1}},
        {"glyph on a missing page", [](FontFile& f) { f.pageCount = 1; }, {0, 3, 1}},
        {"cells wider than the page", [](FontFile& f) { f.cellsPerRow = 5; }, {0, 2, 1}},
        {"rows taller than the page", [](FontFile& f) { f.rowsPerPage = 4; }, {0, 3, 1}},
        {"no cells per row", [](FontFile& f) { f.cellsPerRow = 0; }, {-1, 0, 0}},
        {"no rows", [](FontFile& f) { f.rowsPerPage = 0; }, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        FontFile f = sampleFont();
        c.change(f);
        const std::vector<uint8_t> bytes = Formats::buildFontFile(f);
        FifParser p;
        ASSERT_TRUE(p.parse(bytes.data(), bytes.size())) << c.name;
        EXPECT_EQ(p.find(0x0041), 0) << c.name;
        EXPECT_EQ(p.find(0x0042), 4) << c.name;
        const FifCell cell = p.cellOf(p.record(4).cell);
        EXPECT_EQ(cell.page, c.cellOfB.page) << c.name;
        EXPECT_EQ(cell.column, c.cellOfB.column) << c.name;
        EXPECT_EQ(cell.row, c.cellOfB.row) << c.name;
    }
}

TEST(FifParser, ACellIndexNotBelowTheGlyphCountIsLeftToTheQuery)
{
    // Such a glyph draws as the unknown glyph; the file itself is usable.
    FontFile f = sampleFont();
    f.glyphs.push_back({0, 5, 5, 0x0043, 900});
    const std::vector<uint8_t> bytes = Formats::buildFontFile(f);
    FifParser p;
    ASSERT_TRUE(p.parse(bytes.data(), bytes.size()));
    EXPECT_EQ(p.find(0x0043), 11);
    EXPECT_EQ(p.record(11).cell, 900);
}

TEST(FifParser, AnEmptyFontParsesAndFindsNothing)
{
    FontFile f = sampleFont();
    f.glyphs.clear();
    const std::vector<uint8_t> bytes = Formats::buildFontFile(f);
    FifParser p;
    ASSERT_TRUE(p.parse(bytes.data(), bytes.size()));
    EXPECT_EQ(p.find(0x0041), FifParser::kNone);
}

} // namespace

} // namespace fif_parser_test
