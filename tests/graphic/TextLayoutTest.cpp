// The text writer's code buffer: the state block, appends and their bounds, and where the
// walk of a buffer places every glyph (placement, scale, margins, fixed advance, shadow,
// rotation, wrapping, newlines, page changes, custom glyphs).

#include "graphic/TextCodeBuffer.h"
#include "graphic/TextCodes.h"

#include "support/TextTestFont.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <utility>
#include <vector>

namespace text_layout_test {

namespace {

struct Recorder : TextGlyphSink {
    struct Event {
        bool isPage;
        ResTex* page;
        TextQuad quad;
    };
    void page(ResTex* texture) override { events.push_back({true, texture, {}}); }
    void quad(const TextQuad& q) override { events.push_back({false, nullptr, q}); }
    std::vector<TextQuad> quads() const
    {
        std::vector<TextQuad> out;
        for (const Event& e : events)
            if (!e.isPage) out.push_back(e.quad);
        return out;
    }
    int pages() const
    {
        int n = 0;
        for (const Event& e : events) n += e.isPage;
        return n;
    }
    std::vector<Event> events;
};

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        font.glyphs[u'A'] = {2, 10, 14, 0};
        font.glyphs[u'B'] = {0, 8, 9, 0};
        font.glyphs[u'C'] = {1, 6, 20, 1};
        font.glyphs[u'X'] = {0, 8, 9, 0, false};  // its page has no memory block
        writer.setFont(&font);
    }
    Recorder walk()
    {
        Recorder r;
        writer.layout(r);
        return r;
    }
    TextTestFont font;
    TextCodeBuffer writer{16};
};

TEST_F(TextLayout, ResetWritesTheWholeStateBlockInOrder)
{
    writer.cursorY = 5.0f;
    writer.cursorX = 99.0f;
    writer.reset();
    EXPECT_EQ(writer.cursorX, 0.0f);
    const uint16_t* c = writer.codes();
    const uint16_t order[] = {0xF805, 0xF804, 0xF800, 0xF801, 0xF802, 0xF803, 0xF806,
                              0xF807, 0xF808, 0xF809, 0xF80D, 0xF80A, 0xF80B, 0xF80C, 0xF80E};
    size_t at = 0;
    for (uint16_t code : order) {
        ASSERT_LT(at, writer.codeCount());
        EXPECT_EQ(c[at], code) << std::hex << code;
        at += code == 0xF805 ? 5 : 3;
    }
    EXPECT_EQ(at, writer.codeCount());
    // The cursor y travels as a float, low word first.
    EXPECT_EQ(std::bit_cast<float>(uint32_t(c[12]) | uint32_t(c[13]) << 16), 5.0f);
}

TEST_F(TextLayout, FloatCodesAreWrittenForEveryKindButTheFonts)
{
    struct Case {
        int kind;
        bool written;
    };
    const Case cases[] = {{0, true},  {1, true},  {2, true},   {3, true},    {4, true},   {5, false},
                          {6, true},  {12, true}, {13, true},  {14, true},   {0xFF, true}, {-1, false},
                          {0x100, false}};
    for (const Case& c : cases) {
        TextCodeBuffer buffer{4};
        buffer.writeFloatCode(c.kind, 2.5f);
        if (!c.written) {
            EXPECT_EQ(buffer.codeCount(), 0u) << c.kind;
            continue;
        }
        ASSERT_EQ(buffer.codeCount(), 3u) << c.kind;
        const uint16_t* w = buffer.codes();
        EXPECT_EQ(w[0], 0xF800 + c.kind);
        EXPECT_EQ(std::bit_cast<float>(uint32_t(w[1]) | uint32_t(w[2]) << 16), 2.5f) << c.kind;
    }
    // A colour written as a float takes the float's bits, and the walk goes on after it.
    writer.reset();
    writer.writeFloatCode(4, std::bit_cast<float>(0x11223344u));
    writer.writeText(u"A");
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].color, 0x11223344u);
}

TEST_F(TextLayout, AnEmptyBufferDrawsNothing)
{
    EXPECT_TRUE(walk().events.empty());
    writer.reset();
    EXPECT_TRUE(walk().events.empty());
}

TEST_F(TextLayout, GlyphsArePlacedFromBearingMarginsAndScale)
{
    font.marginX = 3;
    font.marginY = 2;
    writer.reset();
    writer.setScale(2.0f, 0.5f);
    writer.setPosition(100.0f, 50.0f);
    EXPECT_FLOAT_EQ(writer.writeText(u"AB"), (14 + 9) * 2.0f);
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 2u);
    // 'A': x0 = 100 + (2 + 3) * 2, width (10 + 6) * 2; y0 = 50 + 2 * 0.5, height (16 + 4) * 0.5.
    const TextQuad& a = quads[0];
    EXPECT_FLOAT_EQ(a.x[0], 110.0f);
    EXPECT_FLOAT_EQ(a.x[1], 142.0f);
    EXPECT_FLOAT_EQ(a.x[2], 110.0f);
    EXPECT_FLOAT_EQ(a.y[0], 51.0f);
    EXPECT_FLOAT_EQ(a.y[2], 61.0f);
    EXPECT_FLOAT_EQ(a.u[0], 100.0f + u'A');
    EXPECT_FLOAT_EQ(a.u[1], 100.0f + u'A' + 16.0f);
    EXPECT_FLOAT_EQ(a.v[0], 7.0f);
    EXPECT_FLOAT_EQ(a.v[3], 27.0f);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_EQ(a.color, 0xFFFFFFFFu);
    // 'B' starts one scaled advance of 'A' later.
    EXPECT_FLOAT_EQ(quads[1].x[0], 100.0f + 14 * 2.0f + 3 * 2.0f);
}

TEST_F(TextLayout, OnePageGivesOneBatchAndAPageChangeStartsAnother)
{
    writer.reset();
    writer.writeText(u"AB");
    Recorder same = walk();
    EXPECT_EQ(same.pages(), 1);
    EXPECT_EQ(same.quads().size(), 2u);  // twelve vertices in one batch

    writer.reset();
    writer.writeText(u"ACB");
    Recorder mixed = walk();
    ASSERT_EQ(mixed.events.size(), 6u);
    EXPECT_EQ(mixed.events[0].page, TextTestFont::pageMarker(0));
    EXPECT_EQ(mixed.events[2].page, TextTestFont::pageMarker(1));
    EXPECT_EQ(mixed.events[4].page, TextTestFont::pageMarker(0));
}

TEST_F(TextLayout, AFixedAdvanceCentresTheGlyphInItsCell)
{
    font.glyphs[u'M'] = {0, 20, 20, 0};
    writer.fixedAdvance = 40.0f;
    writer.reset();
    EXPECT_FLOAT_EQ(writer.writeText(u"MM"), 80.0f);
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].x[0], 10.0f);
    EXPECT_FLOAT_EQ(quads[0].x[1], 30.0f);
    EXPECT_FLOAT_EQ(quads[1].x[0], 50.0f);
}

TEST_F(TextLayout, AShadowIsDrawnFirstOnlyWhenItsAlphaIsAboveZero)
{
    writer.shadowX = 3.0f;
    writer.shadowY = 4.0f;
    writer.shadowColor = 0x11223300;
    writer.reset();
    writer.writeText(u"B");
    EXPECT_EQ(walk().quads().size(), 1u);

    writer.shadowColor = 0x11223380;
    writer.reset();
    writer.setColor32(0xAABBCCDD);
    writer.writeText(u"B");
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].color, 0x11223380u);
    EXPECT_FLOAT_EQ(quads[0].z, 2.0f);
    EXPECT_FLOAT_EQ(quads[0].x[0], quads[1].x[0] + 3.0f);
    EXPECT_FLOAT_EQ(quads[0].y[3], quads[1].y[3] + 4.0f);
    EXPECT_EQ(quads[1].color, 0xAABBCCDDu);
    EXPECT_FLOAT_EQ(quads[1].z, 0.0f);
}

// An outline is the glyph in the outline colour two units off in each of the eight
// directions, under the glyph; it holds from where it is set, and alpha 0 draws none.
TEST_F(TextLayout, AnOutlineRingsEveryGlyphAfterItWhenItsAlphaIsAboveZero)
{
    writer.reset();
    writer.setColor32(0xAABBCCDD);
    writer.writeText(u"B");
    writer.setOutlineColor(0x993300CC);
    writer.writeText(u"B");
    writer.setOutlineColor(0x99330000);
    writer.writeText(u"B");
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 1u + 9u + 1u);
    EXPECT_EQ(quads[0].color, 0xAABBCCDDu);
    const auto& glyph = quads[9];
    EXPECT_EQ(glyph.color, 0xAABBCCDDu);
    EXPECT_FLOAT_EQ(glyph.z, 0.0f);
    std::set<std::pair<float, float>> offsets;
    for (int k = 1; k < 9; ++k) {
        EXPECT_EQ(quads[k].color, 0x993300CCu) << k;
        EXPECT_FLOAT_EQ(quads[k].z, 2.0f) << k;
        offsets.insert({quads[k].x[0] - glyph.x[0], quads[k].y[0] - glyph.y[0]});
    }
    const std::set<std::pair<float, float>> around = {{-2, -2}, {0, -2}, {2, -2}, {-2, 0},
                                                      {2, 0},   {-2, 2}, {0, 2},  {2, 2}};
    EXPECT_EQ(offsets, around);
    EXPECT_EQ(quads[10].color, 0xAABBCCDDu) << "alpha 0: the last glyph alone";
}

TEST_F(TextLayout, UnknownAndUndrawableGlyphsDrawNothingAndKeepTheCursor)
{
    writer.reset();
    // The writer counts the default advance of an unknown code...
    EXPECT_FLOAT_EQ(writer.writeText(u"?X"), 12.0f + 9.0f);
    writer.writeText(u"B");
    // ...but the walk neither draws it nor moves the cursor.
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].x[0], 0.0f);
}

TEST_F(TextLayout, ControlCodesInTextAreNeverWrittenOrDrawn)
{
    writer.reset();
    const size_t before = writer.codeCount();
    const char16_t text[] = {u'A', 0xF805, 0x1234, 0x5678, 0xF80E, 1, 2, 0xF8FF, u'B', 0};
    writer.writeText(text);
    // 'A', the four argument-looking codes and 'B' stay; no control code does.
    ASSERT_EQ(writer.codeCount(), before + 6);
    for (size_t i = before; i < writer.codeCount(); ++i) EXPECT_FALSE(TextCode::isControl(writer.codes()[i]));
    EXPECT_EQ(writer.charCount, 6);
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 2u);  // 'A' and 'B'; the rest are unknown glyphs
}

TEST_F(TextLayout, NewlinesAndWrappingReturnTheCursorToZero)
{
    writer.lineSpacing = 5.0f;
    writer.reset();
    writer.setPosition(30.0f, 10.0f);
    writer.writeText(u"A\nB\r\nC\rB");
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 4u);  // '\r' alone is an (unknown) character
    EXPECT_FLOAT_EQ(quads[0].x[0], 32.0f);
    EXPECT_FLOAT_EQ(quads[1].x[0], 0.0f);
    EXPECT_FLOAT_EQ(quads[1].y[0], 15.0f);  // the line advance of these fonts is 0
    EXPECT_FLOAT_EQ(quads[2].y[0], 20.0f);
    EXPECT_FLOAT_EQ(quads[3].x[0], 20.0f);

    writer.lineSpacing = 20.0f;
    writer.wrapWidth = 30.0f;
    writer.reset();
    writer.setPosition(0.0f, 0.0f);  // the last walk moved the cursor y that reset writes
    writer.writeText(u"AAAA");
    const auto wrapped = walk().quads();
    ASSERT_EQ(wrapped.size(), 4u);
    EXPECT_FLOAT_EQ(wrapped[1].x[0], 16.0f);
    EXPECT_FLOAT_EQ(wrapped[2].x[0], 30.0f);  // 28 did not reach 30: same line
    EXPECT_FLOAT_EQ(wrapped[2].y[0], 0.0f);
    EXPECT_FLOAT_EQ(wrapped[3].x[0], 2.0f);   // 42 did: new line
    EXPECT_FLOAT_EQ(wrapped[3].y[0], 20.0f);
}

TEST_F(TextLayout, RotationTurnsAboutTheFirstGlyphsTopLeft)
{
    writer.angle = 0x4000;  // a quarter turn
    writer.reset();
    writer.setPosition(100.0f, 100.0f);
    writer.writeText(u"BB");
    const auto quads = walk().quads();
    ASSERT_EQ(quads.size(), 2u);
    // Origin (100, 100); corner (dx, dy) becomes (ox + dy, oy - dx) at a quarter turn.
    EXPECT_NEAR(quads[0].x[0], 100.0f, 1e-4);
    EXPECT_NEAR(quads[0].y[0], 100.0f, 1e-4);
    EXPECT_NEAR(quads[0].x[1], 100.0f, 1e-4);   // top-right (108, 100)
    EXPECT_NEAR(quads[0].y[1], 92.0f, 1e-4);
    EXPECT_NEAR(quads[0].x[2], 116.0f, 1e-4);   // bottom-left (100, 116)
    EXPECT_NEAR(quads[1].y[0], 91.0f, 1e-4);    // the second glyph starts 9 further along x
    // The stored origin stays "first glyph" for the next walk.
    EXPECT_EQ(writer.originX, -1.0f);

    writer.originX = 0.0f;
    writer.originY = 0.0f;
    const auto about = walk().quads();
    EXPECT_NEAR(about[0].x[0], 100.0f, 1e-4);
    EXPECT_NEAR(about[0].y[0], -100.0f, 1e-4);
}

TEST_F(TextLayout, AppendsThatDoNotFitAreDroppedWhole)
{
    TextCodeBuffer small(1);  // 8 codes
    small.setFont(&font);
    small.setPosition(1.0f, 2.0f);      // 6 codes
    small.setColor32(0x01020304);       // 3 more do not fit
    EXPECT_EQ(small.codeCount(), 6u);
    EXPECT_FLOAT_EQ(small.writeText(u"ABC"), 14.0f + 9.0f);
    EXPECT_EQ(small.codeCount(), 8u);
    Recorder r;
    small.layout(r);
    EXPECT_EQ(r.quads().size(), 2u);
}

// A writer whose custom glyphs are drawn from "textures" of 32 × 20 texels.
class CustomWriter : public TextCodeBuffer {
public:
    CustomWriter() : TextCodeBuffer(16) {}

protected:
    bool customGlyphRecord(const TextCustomGlyph& custom, FontGlyph& out) override
    {
        out = FontGlyph{};
        out.texture = custom.texture;
        out.block = reinterpret_cast<VramBlock*>(custom.texture);
        out.left = 0;
        out.width = out.advance = custom.width;
        out.height = 20;
        out.pageWidth = 32;
        out.pageHeight = 20;
        out.sourceX = (32 - custom.width) / 2;
        out.sourceY = 0;
        return true;
    }
};

TEST_F(TextLayout, CustomGlyphsReplaceFontGlyphsByBinarySearch)
{
    CustomWriter custom;
    custom.setFont(&font);
    const TextCustomGlyph table[] = {
        {u'1', 24, TextTestFont::pageMarker(1)},
        {u'B', 30, TextTestFont::pageMarker(1)},
        {u'Z', 10, nullptr},  // no texture: the font draws it (here: unknown)
    };
    ASSERT_TRUE(custom.setCustomGlyphs(table, 2));
    custom.reset();
    EXPECT_FLOAT_EQ(custom.writeText(u"AB1"), 14.0f + 30.0f + 24.0f);
    EXPECT_FLOAT_EQ(custom.glyphAdvance(u'Z'), 10.0f);
    Recorder r;
    custom.layout(r);
    const auto quads = r.quads();
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(quads[1].x[0], 14.0f);
    EXPECT_FLOAT_EQ(quads[1].x[1], 44.0f);
    EXPECT_FLOAT_EQ(quads[1].u[0], 1.0f);
    EXPECT_FLOAT_EQ(quads[2].x[0], 44.0f);
    EXPECT_EQ(r.pages(), 2);  // 'A' on page 0, then both custom glyphs on marker 1
}

} // namespace

} // namespace text_layout_test
