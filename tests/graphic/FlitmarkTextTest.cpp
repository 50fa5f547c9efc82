/*
 * Checks how the string of an image cast is split into characters, measured, wrapped, aligned and
 * turned into textured quads. The layout tests build a small file with a made-up font and put a
 * second text object on the cast's text data, so that the result can be read as plain quads.
 * Measuring yields the glyph and line break counts, and a later rebuild fills the quads and
 * reports how many it laid out. The last tests go through the cast itself, where an update must
 * follow a change of string before glyphs are drawn again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/Text.h"
#include "support/FlitmarkLayoutFixture.h"

namespace flitmark_text_test {

namespace {

using namespace Flitmark;

// The layout of a text without cells of its own: the quads it lays out are kept.
class QuadText : public Text {
public:
    // Allocates in this constructor because a virtual call made while the base is being built
    // would not reach the override, and `quads` would not exist yet. The destructor calls
    // freeGlyphs itself for the same kind of reason.
    QuadText(const uint8_t* textData, Cast* owner) : Text(textData, owner) { allocateGlyphs(); }
    ~QuadText() override { freeGlyphs(); }
    void rebuildGlyphs() override
    {
        // Reset first, so a text that is not ready reports 0 quads instead of the count of the
        // previous layout.
        laidOut = 0;
        if (readyToLayOut())
            laidOut = layOut(quads.data(), sx, sy);
    }
    void drawGlyphs(DrawInterface&) override {}
    bool allocateGlyphs() override
    {
        // layOut gets a bare pointer, so the array must hold glyphCount() entries before a
        // rebuild. Counting the calls lets a test tell a reused array from a new one.
        quads.resize(static_cast<size_t>(glyphCount()));
        ++allocations;
        return true;
    }
    void freeGlyphs() override {}
    std::vector<GlyphQuad> quads;
    uint32_t laidOut = 0;
    int allocations = 0;
    float sx = 1.0f, sy = 1.0f;
};

// Glyphs of the font texture (256 × 256): 'A' 16 × 32, 'B' 8 × 16, the two-byte
// character 0x82A0 32 × 32, the one-byte 0xF6 10 × 10, and CR and LF alone 4 × 4.
swif::TextureList fontList()
{
    swif::Texture texture;
    texture.name = "font";
    texture.width = 256;
    texture.height = 256;
    // Turns a pixel rectangle into left, top, right and bottom texture coordinates: 'B' at (32,
    // 0), sized 8 × 16, becomes 0.125, 0, 0.15625, 0.0625.
    auto cell = [](float x, float y, float w, float h) {
        return swif::Cell{x / 256.0f, y / 256.0f, (x + w) / 256.0f, (y + h) / 256.0f};
    };
    texture.cells = {cell(0, 0, 16, 32), cell(32, 0, 8, 16), cell(64, 0, 32, 32), cell(128, 0, 10, 10),
                     cell(160, 0, 4, 4)};
    swif::TextureList list;
    list.name = "fonts";
    list.textures = {texture};
    return list;
}

swif::TextData textData(const std::string& string, uint32_t flags = 0)
{
    swif::TextData text;
    text.flags = flags;
    text.string = string;
    text.lineHeight = 40;
    text.hasGlyphMap = true;
    text.glyphs = {{'A', {0, 0, 0}}, {'B', {0, 0, 1}}, {0x82a0, {0, 0, 2}}, {0xf6, {0, 0, 3}},
                   {0x0d, {0, 0, 4}}, {0x0a, {0, 0, 4}}};
    return text;
}

class TextLayoutTest : public FlitmarkLayoutTest {
protected:
    // One image cast "t" of width × height carrying the text; with or without texture lists.
    Cast* build(const swif::TextData& text, float width = 100.0f, float height = 200.0f, bool withLists = true)
    {
        swif::Layer description;
        description.name = "text";
        swif::Cast image = cast("t", 1, rec::cast::kImage);
        image.image.width = width;
        image.image.height = height;
        image.image.hasText = true;
        image.image.text = text;
        swif::addCast(description, image);
        swif::Layout layout;
        swif::Scene sceneDescription;
        sceneDescription.name = "scene";
        sceneDescription.layers = {description};
        layout.scenes = {sceneDescription};
        if (withLists)
            layout.textureLists = {fontList()};
        load(layout);
        if (!project)
            return nullptr;
        layer = scene()->findLayer("text");
        return layer ? layer->findCast("t").get() : nullptr;
    }
    static const uint8_t* textOf(const Cast* owner) { return rec::ptr(owner->getKindData(), rec::image::kText); }
};

TEST(TextCharacters, ShiftJisLeadBytesLineBreaksAndTheEnd)
{
    struct Case {
        std::vector<uint8_t> bytes; // NUL added
        std::vector<uint32_t> codes; // 0xFFFFFFFF = line break
    };
    const uint32_t br = 0xffffffffu;
    const Case cases[] = {
        {{0x82, 0xa0, 'A'}, {0x82a0, 'A'}},
        {{0xf6, 'A'}, {0xf6, 'A'}},                 // 0xF6 is past the lead range
        {{0xe0, 0x40, 0xf5, 0x41}, {0xe040, 0xf541}}, // both ends of the upper range
        {{0x80, 0xa0}, {0x80, 0xa0}},               // 0x80 and 0xA0 lead nothing
        {{0x9f, 0x41}, {0x9f41}},
        {{0x0d, 0x0a, 'B'}, {br, 'B'}},
        {{0x0d, 'A', 0x0a}, {0x0d, 'A', 0x0a}}, // lone CR and LF are characters
        {{0x0a, 0x0d}, {0x0a, 0x0d}},
        {{'A', 0x82}, {'A', 0x82}}, // a lead byte the end follows stands alone
        {{0x0d}, {0x0d}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // The exact allocation, so a read past the terminator shows under the address checker.
        std::vector<uint8_t>* text = new std::vector<uint8_t>(c.bytes);
        text->push_back(0);
        std::vector<uint32_t> codes;
        const uint8_t* p = text->data();
        TextCharacter ch;
        // A step is the number of bytes consumed: 82 A0 41 takes 2, then 1, then 0 at the
        // terminator, which ends the loop with p still on it. A lead byte right before the end has
        // to count as one character, since a step of 2 would jump over the terminator.
        for (size_t step; (step = readTextCharacter(p, ch)) != 0; p += step)
            codes.push_back(ch.lineBreak ? br : ch.code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(p, text->data() + text->size() - 1) << "stops on the terminator";
        delete text;
    }
    TextCharacter ch;
    EXPECT_EQ(readTextCharacter(nullptr, ch), 0u);
}

TEST_F(TextLayoutTest, MeasuresGlyphsLinesAndTheVerticalPlace)
{
    // Available 100 - 4 - 6 = 90 wide, 200 - 10 - 20 = 170 high.
    swif::TextData text = textData("AB\r\nA\x82\xa0", 0x20); // bottom aligned
    // The margins are left, right, top and bottom.
    text.margins[0] = 4;
    text.margins[1] = 6;
    text.margins[2] = 10;
    text.margins[3] = 20;
    Cast* owner = build(text);
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    EXPECT_FLOAT_EQ(t.availableWidth(), 90.0f);
    EXPECT_FLOAT_EQ(t.availableHeight(), 170.0f);
    EXPECT_EQ(t.glyphCount(), 4);
    EXPECT_EQ(t.lineBreakCount(), 1);
    EXPECT_TRUE(t.measuredWithTextures());
    // Fixed line height 40: two lines, the last one as tall as its tallest glyph (40 > 32).
    EXPECT_FLOAT_EQ(t.textHeight(), 80.0f);
    EXPECT_FLOAT_EQ(t.startX(), 4.0f);
    // Bottom alignment puts the start at 100, so the 80 high text ends at 180, which is the bottom
    // margin of 20 above the lower edge.
    EXPECT_FLOAT_EQ(t.startY(), 10.0f + 170.0f - 80.0f);
}

// A glyph that would cross the width ends the whole text, not just its line. The sixth A is
// dropped, and with it the B behind the line break, so 5 glyphs and 0 breaks are counted.
TEST_F(TextLayoutTest, WithoutWrapAnOverflowingLineEndsTheText)
{
    // 90 wide: "AAAAA" is 80, the sixth A would be 96.
    Cast* owner = build(textData("AAAAAAB\r\nB"), 90.0f);
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    EXPECT_EQ(t.glyphCount(), 5);
    EXPECT_EQ(t.lineBreakCount(), 0);
    t.rebuildGlyphs();
    EXPECT_EQ(t.laidOut, 5u);
    EXPECT_FLOAT_EQ(t.quads[4].corners[0][0], 64.0f);
}

// At width 20 the first A ends at 16, the second would end at 32 and wraps, the 32-wide glyph
// wraps, and B wraps after it: 3 breaks, though the string holds none. The first glyph of a line
// is placed regardless, because one wider than the line would find room nowhere. The string
// literal is split because the B would otherwise be read as part of the hex escape.
TEST_F(TextLayoutTest, WrapStartsANewLineAndAlwaysPlacesTheFirstGlyph)
{
    // 20 wide: one A (16) per line; the 32-wide two-byte glyph alone on its line.
    Cast* owner = build(textData("AA\x82\xa0" "B", textflag::kWrap), 20.0f);
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    EXPECT_EQ(t.glyphCount(), 4);
    EXPECT_EQ(t.lineBreakCount(), 3);
    t.rebuildGlyphs();
    ASSERT_EQ(t.laidOut, 4u);
    // Lines step by the fixed height of 40; a glyph's bottom is the line top + its height.
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(t.quads[i].corners[0][0], 0.0f) << i;
    EXPECT_FLOAT_EQ(t.quads[0].corners[1][1], 32.0f);
    EXPECT_FLOAT_EQ(t.quads[1].corners[1][1], 72.0f);
    EXPECT_FLOAT_EQ(t.quads[2].corners[1][1], 112.0f);
    EXPECT_FLOAT_EQ(t.quads[2].corners[2][0], 32.0f) << "wider than the line, placed anyway";
    EXPECT_FLOAT_EQ(t.quads[3].corners[1][1], 120.0f + 16.0f);
}

TEST_F(TextLayoutTest, GlyphQuadsTakeTheirCellsAndSpacing)
{
    swif::TextData text = textData("AB");
    text.spacing = 3;
    text.scaleX = 2.0f;
    Cast* owner = build(text, 200.0f);
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    t.rebuildGlyphs();
    ASSERT_EQ(t.laidOut, 2u);
    const GlyphQuad& a = t.quads[0];
    const GlyphQuad& b = t.quads[1];
    EXPECT_EQ(a.textureList, 0);
    EXPECT_EQ(a.texture, 0);
    EXPECT_FLOAT_EQ(a.uMax, 16.0f / 256.0f);
    EXPECT_FLOAT_EQ(a.vMax, 32.0f / 256.0f);
    // A is 32 wide at scale 2, then spacing 3 × 2.
    EXPECT_FLOAT_EQ(a.corners[2][0] - a.corners[0][0], 32.0f);
    EXPECT_FLOAT_EQ(b.corners[0][0], 38.0f);
    EXPECT_FLOAT_EQ(b.corners[3][0], 38.0f + 16.0f);
    EXPECT_FLOAT_EQ(b.uMin, 32.0f / 256.0f);
    // The line is as tall as A when B is placed: B sits on that bottom.
    EXPECT_FLOAT_EQ(b.corners[1][1], 32.0f);
    // B is 16 high on a bottom at 32, so its top is at 16. The scale of 2 is horizontal and leaves
    // the heights alone.
    EXPECT_FLOAT_EQ(b.corners[0][1], 16.0f);
}

TEST_F(TextLayoutTest, HorizontalAlignmentShiftsEachLine)
{
    // 100 wide; line 1 "AB" is 24, line 2 "A" is 16.
    struct Case {
        // 0, 1 and 2 are left, centre and right. The free space is 100 - 24 = 76 on the first line
        // and 100 - 16 = 84 on the second; centring takes half of it, 38 and 42.
        uint32_t align;
        float first;
        float second;
    };
    for (const Case& c : {Case{0, 0.0f, 0.0f}, Case{1, 38.0f, 42.0f}, Case{2, 76.0f, 84.0f}}) {
        Cast* owner = build(textData("AB\r\nA", c.align << textflag::kAlignHorizontalShift));
        ASSERT_NE(owner, nullptr);
        QuadText t(textOf(owner), owner);
        t.rebuildGlyphs();
        ASSERT_EQ(t.laidOut, 3u);
        EXPECT_FLOAT_EQ(t.quads[0].corners[0][0], c.first) << c.align;
        EXPECT_FLOAT_EQ(t.quads[2].corners[0][0], c.second) << c.align;
        layer.release();
        project.release();
    }
}

TEST_F(TextLayoutTest, CharactersWithoutGlyphAreUntexturedDefaultSizedAndNeverWrap)
{
    // 'Z' has no glyph: the default is the first entry's size (16 × 32).
    Cast* owner = build(textData("AZZB", textflag::kWrap), 20.0f);
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    t.rebuildGlyphs();
    ASSERT_EQ(t.laidOut, 4u);
    EXPECT_EQ(t.quads[1].textureList, -1);
    EXPECT_EQ(t.quads[1].texture, -1);
    EXPECT_FLOAT_EQ(t.quads[1].uMax, 0.0f);
    // Both Z advance by the default width of 16, so the second one starts at 32, beyond the line's
    // 20, without a wrap.
    EXPECT_FLOAT_EQ(t.quads[1].corners[0][0], 16.0f);
    EXPECT_FLOAT_EQ(t.quads[2].corners[0][0], 32.0f);
    EXPECT_FLOAT_EQ(t.quads[2].corners[3][0] - t.quads[2].corners[0][0], 16.0f);
    // B: the line is only 16 wide so far (glyphless characters do not count): 16 + 8 > 20.
    EXPECT_FLOAT_EQ(t.quads[3].corners[0][0], 0.0f);
}

TEST_F(TextLayoutTest, LinesStepByTheFixedHeightWhileTheMeasureTakesTheTallerGlyphs)
{
    swif::TextData text = textData("A\r\nA");
    text.lineHeight = 10;
    Cast* owner = build(text);
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    // The measure takes the larger of 10 and 32 for both lines, while the layout steps by the
    // plain 10, so the two lines overlap.
    EXPECT_FLOAT_EQ(t.textHeight(), 32.0f + 32.0f);
    t.rebuildGlyphs();
    ASSERT_EQ(t.laidOut, 2u);
    EXPECT_FLOAT_EQ(t.quads[1].corners[0][1] - t.quads[0].corners[0][1], 10.0f);
}

TEST_F(TextLayoutTest, LineHeightFromGlyphsStepsByTheTallestGlyphOrTheDefaultForEmptyLines)
{
    Cast* owner = build(textData("B\r\n\r\nA", textflag::kLineHeightFromGlyphs));
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    // The empty line counts 0 in this measure but steps by 32 in the layout. The laid-out text
    // therefore reaches down to 48 + 32 = 80, further than the 48 measured here.
    EXPECT_FLOAT_EQ(t.textHeight(), 16.0f + 0.0f + 32.0f);
    t.rebuildGlyphs();
    ASSERT_EQ(t.laidOut, 2u);
    // Line 1 steps 16, the empty line the default glyph height 32.
    EXPECT_FLOAT_EQ(t.quads[1].corners[0][1], 16.0f + 32.0f);
}

TEST_F(TextLayoutTest, AShorterStringKeepsTheGlyphArray)
{
    Cast* owner = build(textData("AAAA"));
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    EXPECT_EQ(t.allocations, 1);
    // One glyph fits the array made for four, so the array is kept; six glyphs do not fit and
    // bring the second allocation.
    EXPECT_TRUE(t.setString("B"));
    EXPECT_EQ(t.glyphCount(), 1);
    EXPECT_EQ(t.allocations, 1);
    // The cast's cells are marked as not built, so glyphs of the former string do not pass as
    // current.
    EXPECT_FALSE(owner->cellsBuilt);
    t.rebuildGlyphs();
    EXPECT_EQ(t.laidOut, 1u);
    EXPECT_TRUE(t.setString("ABABAB"));
    EXPECT_EQ(t.allocations, 2);
    EXPECT_STREQ(t.string(), "ABABAB");
}

TEST_F(TextLayoutTest, AFailedCopyLeavesTheDefaultString)
{
    Cast* owner = build(textData("AA"));
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    ASSERT_TRUE(t.setString("B"));
    // Lets the requests made so far stand and fails the next one, the copy of the new string; -1
    // turns the failure off.
    allocator->failAfter = allocator->requests;
    EXPECT_FALSE(t.setString("BBB"));
    allocator->failAfter = -1;
    // The former "B" does not come back after the failure. The text falls back to the string of
    // its data and its counts follow, hence 2 glyphs, so a caller must not expect the previous
    // string to survive.
    EXPECT_STREQ(t.string(), "AA");
    EXPECT_EQ(t.glyphCount(), 2);
}

TEST_F(TextLayoutTest, NothingIsLaidOutWithoutTextureListsOrText)
{
    swif::TextData text = textData("AB");
    for (swif::Glyph& glyph : text.glyphs)
        glyph.cell = swif::CellRef();
    Cast* owner = build(text, 100.0f, 200.0f, false);
    ASSERT_NE(owner, nullptr);
    QuadText t(textOf(owner), owner);
    EXPECT_FALSE(t.measuredWithTextures());
    t.rebuildGlyphs();
    EXPECT_EQ(t.laidOut, 0u);
    EXPECT_TRUE(t.setString(""));
    t.rebuildGlyphs();
    EXPECT_EQ(t.laidOut, 0u);
}

class GlyphDraw : public DrawInterface {
public:
    void beginScene() override {}
    void endScene() override {}
    void drawCell2D(const FMS_CELL2D* cells, uint32_t count, TextureList* const* lists) override
    {
        drawn.assign(cells, cells + count);
        withLists = lists != nullptr;
        ++calls;
    }
    void drawCell3D(const FMS_CELL3D*, uint32_t, TextureList* const*) override {}
    std::vector<FMS_CELL2D> drawn;
    bool withLists = false;
    int calls = 0;
};

TEST_F(TextLayoutTest, AnImageCastInTextModeDrawsItsGlyphCellsInsteadOfItsImage)
{
    swif::TextData text = textData("AB");
    Cast* owner = build(text);
    ASSERT_NE(owner, nullptr);
    ImageCast* image = asImageCast(owner);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->hasText());
    // Without text mode the image is drawn.
    layer->update(0.0f);
    GlyphDraw imageDraw;
    layer->draw(imageDraw);
    // One cell: having a text changes nothing about the drawing until the text mode flag is set.
    EXPECT_EQ(imageDraw.drawn.size(), 1u);

    // Text mode, moved and tinted: the glyphs follow the cast.
    layer.release();
    project.release();
    swif::Layer description;
    description.name = "text";
    swif::Cast c = cast("t", 1, rec::cast::kImage);
    c.image.flags = imageflag::kTextMode;
    c.image.width = 100.0f;
    c.image.height = 200.0f;
    c.image.hasText = true;
    c.image.text = text;
    c.image.vertexColors[1] = 0x80ffffffu;
    c.data.position[0] = 300.0f;
    c.data.position[1] = 50.0f;
    c.data.color = 0xff00ff00u;
    swif::addCast(description, c);
    swif::Scene sceneDescription;
    sceneDescription.name = "scene";
    sceneDescription.layers = {description};
    swif::Layout layout;
    layout.scenes = {sceneDescription};
    layout.textureLists = {fontList()};
    ASSERT_TRUE(load(layout));
    layer = scene()->findLayer("text");
    layer->update(0.0f);
    GlyphDraw draw;
    layer->draw(draw);
    ASSERT_EQ(draw.drawn.size(), 2u);
    EXPECT_TRUE(draw.withLists);
    const FMS_CELL2D& b = draw.drawn[1];
    EXPECT_FLOAT_EQ(b.positions[0][0], 316.0f);
    EXPECT_FLOAT_EQ(b.positions[1][1], 50.0f + 32.0f);
    EXPECT_EQ(b.vertexColors[0], 0xff00ff00u);
    // Corner colour times cast colour: 0x80ffffff × 0xff00ff00 keeps the half alpha and the green.
    // Corner 0 shows the cast's colour unchanged.
    EXPECT_EQ(b.vertexColors[1], 0x8000ff00u);
    EXPECT_EQ(b.crops[0].texture, 0);
    EXPECT_FLOAT_EQ(b.crops[0].uv[3][0], 40.0f / 256.0f);
    EXPECT_FLOAT_EQ(b.vertices[3].crop0[0], 40.0f / 256.0f);

    // A new string: nothing is drawn until the next update, then the new glyphs.
    ImageCast* shown = asImageCast(layer->findCast("t").get());
    ASSERT_TRUE(shown->setText("A"));
    GlyphDraw stale;
    layer->draw(stale);
    // Between setText and the update the layer makes no draw call at all, so the former glyphs are
    // not shown for the new string. `calls` tells this apart from a draw of 0 cells.
    EXPECT_EQ(stale.calls, 0);
    layer->update(0.0f);
    GlyphDraw fresh;
    layer->draw(fresh);
    EXPECT_EQ(fresh.drawn.size(), 1u);

    // A copy of the layer has a text of its own.
    LayerHandle copy = Layer::clone(layer);
    ASSERT_TRUE(copy);
    ImageCast* copied = asImageCast(copy->findCast("t").get());
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->hasText());
    EXPECT_NE(copied->text(), shown->text());
    // The clone reads "AB" although the source was set to "A" before: its text starts again from
    // the string in the data.
    EXPECT_STREQ(copied->text()->string(), "AB");
}

TEST_F(TextLayoutTest, TextDataWithoutGlyphMapMakesNoText)
{
    swif::TextData text = textData("AB");
    text.hasGlyphMap = false;
    Cast* owner = build(text);
    ASSERT_NE(owner, nullptr);
    // The image is described with a text and a string, but without a glyph map no text is made, so
    // setText has nothing to act on and reports failure.
    EXPECT_FALSE(asImageCast(owner)->hasText());
    EXPECT_FALSE(asImageCast(owner)->setText("x"));
}

} // namespace

} // namespace flitmark_text_test
