/*
 * Checks the arctangent tables, the geometric sum and three angle functions against exact
 * arithmetic and hand-worked values. The angle functions take (p, q) and measure from +q toward
 * +p, but differ in their result: a rounded 16-bit turn, a signed float with 256 to the turn, and
 * an integer with 65536 to the turn. Fixed cases pin down axes, diagonals and octants, and a sweep
 * round the circle then bounds the error of all three against std::atan2.
 */
#include "runtime/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math_util_test {

namespace {

constexpr long double kPiL = 3.141592653589793238462643383279502884L;

// Reference direction in turns (0..1), from +q toward +p.
double referenceTurns(double p, double q)
{
    // atan2 runs from -pi to pi, so the half circle on the -p side comes out negative and is moved
    // up by one turn: p = -1, q = 0 gives -0.25, then 0.75.
    double turns = std::atan2(p, q) / (2.0 * 3.14159265358979323846);
    return turns < 0.0 ? turns + 1.0 : turns;
}

} // namespace

TEST(MathUtil, AtanTablesMatchTheArctangent)
{
    for (int k = 0; k <= 128; ++k) {
        // Half a turn is 32768 units, and adding 0.5 before floor rounds to the nearest. The last
        // entry is atan(1), an eighth of a turn, so 8192.
        const long double exact = std::atan(static_cast<long double>(k) / 128.0L) * 32768.0L / kPiL;
        EXPECT_EQ(atanTable128[k], static_cast<uint16_t>(std::floor(exact + 0.5L))) << k;
    }
    EXPECT_EQ(atanTable128[128], 8192);
    for (int k = 0; k <= 32; ++k) {
        const long double exact = std::atan(static_cast<long double>(k) / 32.0L) * 128.0L / kPiL;
        EXPECT_EQ(atanTable32[k].value, static_cast<float>(exact)) << k;
        // The slope is the step to the next entry, used for interpolation. The last entry has no
        // successor, so its slope is not checked.
        if (k < 32) {
            EXPECT_EQ(atanTable32[k].slope, atanTable32[k + 1].value - atanTable32[k].value) << k;
        }
    }
    EXPECT_EQ(atanTable32[32].value, 32.0f);
}

TEST(MathUtil, GeometricSums)
{
    struct Case {
        float n, a, q, expected;
    };
    // The sum is a + aq + aq^2 and so on for n terms: 1 + 0.5 + 0.25 + 0.125 = 1.875. A ratio of 1
    // needs its own path, as the closed form would divide by 1 - q = 0. A count of -1 follows that
    // form too: (1 - 0.5) / (1 - 2) = -0.5.
    const Case cases[] = {
        {4, 1, 0.5f, 1.875f},
        {4, 1, 1, 4},
        {3, 2, 2, 14},
        {0, 5, 0.3f, 0},
        {1, 3, 0.25f, 3},
        {-1, 1, 2, -0.5f},
        {10, 1, 0.5f, 1023.0f / 512.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(mathGeometricSum(c.n, c.a, c.q), c.expected) << c.n << " " << c.a << " " << c.q;
    // A fractional count falls back to the general power.
    EXPECT_NEAR(mathGeometricSum(2.5f, 1, 0.5f), 2.0 * (1.0 - std::pow(0.5, 2.5)), 1e-6);
}

TEST(MathUtil, Angle16OnAxesDiagonalsAndOctants)
{
    struct Case {
        float p, q;
        uint16_t expected;
    };
    // Other octants mirror or shift the first one: (2, 1) is 16384 - 4836 = 11548 and (2, -1) is
    // 16384 + 4836 = 21220.
    const Case cases[] = {
        // axes
        {0, 1, 0x0000}, {0, 0, 0x0000}, {0, -1, 0x8000}, {1, 0, 0x4000}, {-1, 0, 0xC000},
        {-0.0f, -3, 0x8000},
        // diagonals
        {1, 1, 0x2000}, {2, -2, 0x6000}, {-3, -3, 0xA000}, {-0.5f, 0.5f, 0xE000},
        // one point in each octant: atan(1/2) is 4836 units, atan(2) 11548
        {1, 2, 4836}, {2, 1, 11548}, {2, -1, 21220}, {1, -2, 27932},
        {-1, -2, 37604}, {-2, -1, 44316}, {-2, 1, 53988}, {-1, 2, 60700},
        {3, 4, 6712}, {-4, -3, 42440},
        // nearly on +q: the table's first entry is 0, and the last octant wraps to 0
        {1, 1000, 0}, {-1, 1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mathAtan2Angle16(c.p, c.q), c.expected) << c.p << ", " << c.q;
}

TEST(MathUtil, Angle256fOnAxesAndDiagonals)
{
    struct Case {
        float p, q, expected;
    };
    // The result is signed: the -p side is negative, and straight along -q gives +128, not -128.
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 0}, {1, 0, 64}, {-1, 0, -64}, {0, -1, 128},
        {1, 1, 32}, {1, -1, 96}, {-1, -1, -96}, {-1, 1, -32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mathAtan2Angle256f(c.p, c.q), c.expected) << c.p << ", " << c.q;
}

TEST(MathUtil, Angle65536OnAxesDiagonalsAndOctants)
{
    struct Case {
        float p, q;
        int32_t expected;
    };
    // Truncation comes after the octant is applied, so (2, 1) is about 11547.97 and yields 11547,
    // one less than the rounded 16-bit form.
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 0}, {1, 0, 16384}, {0, -1, 32768}, {-1, 0, 49152},
        {1, 1, 8192}, {1, -1, 24576}, {-1, -1, 40960}, {-1, 1, 57344},
        // interpolated between samples, then truncated
        {1, 2, 4836}, {2, 1, 11547}, {2, -1, 21220}, {1, -2, 27931},
        {-1, -2, 37604}, {-2, -1, 44315}, {-2, 1, 53988}, {-1, 2, 60699},
        {3, 4, 6711}, {1, 3, 3355},
        // just left of +q counts up to a whole turn
        {-1e-6f, 1, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mathAtan2Angle65536(c.p, c.q), c.expected) << c.p << ", " << c.q;
}

TEST(MathUtil, AnglesFollowTheDirectionAllTheWayRound)
{
    for (int step = 0; step < 3600; ++step) {
        // Steps of a tenth of a degree; the small offset keeps the samples off the exact axes and
        // diagonals.
        const double radians = step * (2.0 * 3.14159265358979323846 / 3600.0) + 0.0001;
        const float p = static_cast<float>(std::sin(radians) * 37.0);
        const float q = static_cast<float>(std::cos(radians) * 37.0);
        const double turns = referenceTurns(p, q);

        // The 16-bit form reads the table without interpolation: at most one table step off.
        const double a16 = mathAtan2Angle16(p, q);
        double diff16 = std::fabs(a16 - turns * 65536.0);
        // Distance round the circle: 65535 against 1 differs by 65534 one way but by 2 the other.
        // The bound of 82 is one table step at its steepest, atan(1/128), about 81.5 units.
        diff16 = std::fmin(diff16, 65536.0 - diff16);
        EXPECT_LE(diff16, 82.0) << step;

        // Brings the reference into the signed range: 0.75 of a turn becomes -0.25, or -64.
        const double signedTurns = turns > 0.5 ? turns - 1.0 : turns;
        EXPECT_NEAR(mathAtan2Angle256f(p, q), signedTurns * 256.0, 0.005) << step;

        double diff = std::fabs(mathAtan2Angle65536(p, q) - turns * 65536.0);
        diff = std::fmin(diff, 65536.0 - diff);
        EXPECT_LE(diff, 2.0) << step;
    }
}

} // namespace math_util_test
