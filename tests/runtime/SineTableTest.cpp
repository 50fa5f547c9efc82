// The shared 256-step sine table.
#include "runtime/SineTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sine_table_test {

namespace {

TEST(SineTable, StepsHoldSineCosineAndDifferences)
{
    EXPECT_EQ(sineTable256[0].sin, 0.0f);
    EXPECT_EQ(sineTable256[0].cos, 1.0f);
    EXPECT_EQ(sineTable256[64].sin, 1.0f);
    EXPECT_NEAR(sineTable256[64].cos, 0.0f, 1e-7f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_FLOAT_EQ(sineTable256[i].sin, float(std::sin(2.0 * M_PI * i / 256.0)));
        const SineTableEntry& next = sineTable256[(i + 1) & 255];
        EXPECT_EQ(sineTable256[i].sinDelta, next.sin - sineTable256[i].sin) << i;
        EXPECT_EQ(sineTable256[i].cosDelta, next.cos - sineTable256[i].cos) << i;
    }
}

TEST(SineTable, AnglesBetweenStepsInterpolateLinearly)
{
    float s = 0, c = 0;
    sineTable256SinCos(21.5f, &s, &c);
    EXPECT_EQ(s, sineTable256[21].sin + 0.5f * sineTable256[21].sinDelta);
    EXPECT_EQ(c, sineTable256[21].cos + 0.5f * sineTable256[21].cosDelta);

    // A 16-bit angle: high byte the step, low byte the fraction.
    float s16 = 0, c16 = 0;
    sineTable256SinCos16(0x1580, &s16, &c16);
    EXPECT_EQ(s16, s);
    EXPECT_EQ(c16, c);

    // Whole turns wrap, also backwards; the last step interpolates toward step 0.
    float sw = 0, cw = 0;
    sineTable256SinCos(21.5f - 512.0f, &sw, &cw);
    EXPECT_EQ(sw, s);
    EXPECT_EQ(cw, c);
    sineTable256SinCos(255.5f, &sw, &cw);
    EXPECT_NEAR(sw, float(std::sin(2.0 * M_PI * 255.5 / 256.0)), 1e-3f);
    EXPECT_LT(sw, 0.0f);
}

} // namespace

} // namespace sine_table_test
