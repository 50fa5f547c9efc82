// Time digits: the glyphs of a match time, their cells and where they are drawn.
#include "RecordingGraphic.h"

#include "presentation/PresentGfx.h"
#include "presentation/TimeDigits.h"

#include <gtest/gtest.h>

#include <string>

namespace time_digits_test {

namespace {

// The glyphs as text, ':' and '.' for the two separators.
std::string shown(int32_t frames)
{
    // Eight codes in reading order: minutes at 0 and 1, a separator, seconds at 3 and 4, a
    // separator, hundredths at 6 and 7.
    uint8_t codes[8];
    Nubi::timeGlyphCodes(frames, codes);
    std::string s;
    // Code 11 is the colon; any other code above 9 is shown as the point.
    for (uint8_t c : codes) s += c <= 9 ? char('0' + c) : (c == 11 ? ':' : '.');
    return s;
}

// Sixty frames make a second and the hundredths are cut, not rounded: 59 frames give 59 * 100 / 60
// = 98. Negative times read as zero, and from 359999 (99 * 3600 + 59 * 60 + 59) upwards the
// display stays at 99:59.98.
TEST(TimeDigits, FramesBecomeMinutesSecondsAndHundredths)
{
    struct Case {
        int32_t frames;
        const char* text;
    };
    const Case cases[] = {
        {-1, "00:00.00"},       {0, "00:00.00"},       {1, "00:00.01"},      {59, "00:00.98"},
        {60, "00:01.00"},       {3599, "00:59.98"},    {3600, "01:00.00"},   {359999, "99:59.98"},
        {360000, "99:59.98"},   {2147483647, "99:59.98"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.frames), c.text) << c.frames;
    // Every residue: the multiply and shift is the plain division.
    for (int32_t r = 0; r < 60; ++r) {
        uint8_t codes[8];
        Nubi::timeGlyphCodes(r, codes);
        EXPECT_EQ(codes[6] * 10 + codes[7], r * 100 / 60) << r;
    }
}

// The digits stand 44 apart from u 4, so 9 is at 400 and the colon follows at 444. Codes without a
// cell of their own, negative ones included, share the point's cell at 340, 28.
TEST(TimeDigits, GlyphCellsOfTheSheet)
{
    for (int d = 0; d <= 9; ++d) {
        const Nubi::TimeGlyphCell& c = Nubi::timeGlyphCell(d);
        EXPECT_EQ(c.u, 4.0f + 44.0f * d);
        EXPECT_EQ(c.v, 80.0f);
        EXPECT_EQ(c.width, 36.0f);
        EXPECT_EQ(c.height, 44.0f);
    }
    EXPECT_EQ(Nubi::timeGlyphCell(11).u, 444.0f);
    for (int code : {10, 12, 200, -3}) {
        EXPECT_EQ(Nubi::timeGlyphCell(code).u, 340.0f) << code;
        EXPECT_EQ(Nubi::timeGlyphCell(code).v, 28.0f) << code;
    }
}

TEST(TimeDigits, DrawnRightToLeft34Apart)
{
    RecordingGraphic g;
    setPresentGfx(&g);
    g.setColor(0.5f, 0.5f, 0.5f);
    Nubi::drawTime(61);  // 00:01.01
    // Uninstalled before the checks, so the global doesn't keep pointing at this local recorder if
    // an assertion ends the test early.
    setPresentGfx(nullptr);
    ASSERT_EQ(g.rects.size(), 8u);
    EXPECT_EQ(g.rects[0].r, 0.5f) << "drawn in the caller's colour";
    // A plain rectangle drawn afterwards records the colour that drawTime left behind.
    g.drawRect(0, 0, 0, 1, 1);
    EXPECT_EQ(g.rects.back().r, 1.0f) << "white again afterwards";
    // From the right, 00:01.01 reads 1, 0, point, 1, 0, colon, 0, 0; a 1 has u 4 + 44 = 48.
    const float expectedU[8] = {48, 4, 340, 48, 4, 444, 4, 4};  // hundredths units first
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.rects[i].x, -34.0f * i) << i;
        EXPECT_EQ(g.rects[i].u, expectedU[i]) << i;
    }
}

} // namespace

} // namespace time_digits_test
