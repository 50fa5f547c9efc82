#include "runtime/MathUtil.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// atan(x) for 0 <= x <= 2 by Euler's series
//   atan(x) = sum_n (2^2n (n!)^2 / (2n+1)!) * x^(2n+1) / (1 + x^2)^(n+1),
// whose terms shrink by at least x^2 / (1 + x^2) each step. Plain arithmetic only, so the
// compiler evaluates it exactly the same way everywhere.
constexpr double atanSeries(double x)
{
    const double y = x * x / (1.0 + x * x);
    double term = x / (1.0 + x * x);
    double sum = 0.0;
    for (int n = 1; n < 200 && sum + term != sum; ++n) {
        sum += term;
        term *= y * (2.0 * n) / (2.0 * n + 1.0);
    }
    return sum;
}

constexpr std::array<uint16_t, 129> makeAtanTable128()
{
    std::array<uint16_t, 129> table{};
    for (int k = 0; k <= 128; ++k) {
        const double turns = atanSeries(k / 128.0) * (32768.0 / kPi);
        table[static_cast<size_t>(k)] = static_cast<uint16_t>(turns + 0.5);
    }
    return table;
}

constexpr float atan32Value(int k) { return static_cast<float>(atanSeries(k / 32.0) * (128.0 / kPi)); }

constexpr std::array<AtanSample, 33> makeAtanTable32()
{
    std::array<AtanSample, 33> table{};
    for (int k = 0; k <= 32; ++k) {
        const float value = atan32Value(k);
        table[static_cast<size_t>(k)] = {value, atan32Value(k + 1) - value};
    }
    return table;
}

// Index of a ratio (0..1) already scaled by `scale`, into a table of scale + 1 entries. A ratio
// that is not a number (from infinite inputs) reads entry 0 instead of an undefined index.
int tableIndex(float scaled, int scale)
{
    if (!(scaled >= 0.0f))
        return 0;
    if (scaled >= static_cast<float>(scale))
        return scale;
    return static_cast<int>(scaled);
}

// q^n without the C library's pow for whole n, so easing sums stay the same on every
// machine; other exponents fall back to pow.
double powerOf(double q, float n)
{
    const double whole = std::floor(static_cast<double>(n));
    if (whole != static_cast<double>(n) || std::fabs(whole) > 1048576.0)
        return std::pow(q, static_cast<double>(n));
    uint32_t e = static_cast<uint32_t>(std::fabs(whole));
    double base = q;
    double result = 1.0;
    while (e != 0) {
        if (e & 1u)
            result *= base;
        base *= base;
        e >>= 1;
    }
    return whole < 0.0 ? 1.0 / result : result;
}

} // namespace

constexpr std::array<uint16_t, 129> atanTable128 = makeAtanTable128();
constexpr std::array<AtanSample, 33> atanTable32 = makeAtanTable32();

static_assert(atanTable128[0] == 0 && atanTable128[128] == 8192);
static_assert(atanTable32[0].value == 0.0f && atanTable32[32].value == 32.0f);

float mathGeometricSum(float n, float a, float q)
{
    if (q == 1.0f)
        return n * a;
    const float qn = static_cast<float>(powerOf(q, n));
    return a * (1.0f - qn) / (1.0f - q);
}

uint16_t mathAtan2Angle16(float p, float q)
{
    if (p == 0.0f)
        return q >= 0.0f ? 0x0000 : 0x8000;
    if (q == 0.0f)
        return p > 0.0f ? 0x4000 : 0xC000;
    const float ap = std::fabs(p);
    const float aq = std::fabs(q);
    if (ap == aq) {
        if (p > 0.0f)
            return q > 0.0f ? 0x2000 : 0x6000;
        return q < 0.0f ? 0xA000 : 0xE000;
    }
    const float small = ap < aq ? ap : aq;
    const float large = ap < aq ? aq : ap;
    const uint32_t t = atanTable128[static_cast<size_t>(tableIndex(small / large * 128.0f, 128))];
    uint32_t angle;
    if (p > 0.0f && q > 0.0f)
        angle = ap < aq ? t : 0x4000u - t;
    else if (p > 0.0f)
        angle = aq < ap ? 0x4000u + t : 0x8000u - t;
    else if (q < 0.0f)
        angle = ap < aq ? 0x8000u + t : 0xC000u - t;
    else
        angle = aq < ap ? 0xC000u + t : 0x10000u - t;
    return static_cast<uint16_t>(angle & 0xFFFFu);
}

namespace {

// The vector's angle in 1/256 turns within its octant (0 to 32) and which octant holds it.
struct OctantAngle {
    float a;
    bool steep;  // |p| <= |q|: nearer the q axis
};

OctantAngle octantAngle(float p, float q)
{
    const float ap = std::fabs(p);
    const float aq = std::fabs(q);
    const bool steep = ap <= aq;
    const float small = steep ? ap : aq;
    const float large = steep ? aq : ap;
    const float f = small / large * 32.0f;
    const int k = tableIndex(f, 32);
    const AtanSample& sample = atanTable32[static_cast<size_t>(k)];
    return {sample.value + (f - static_cast<float>(k)) * sample.slope, steep};
}

} // namespace

float mathAtan2Angle256f(float p, float q)
{
    if (p == 0.0f && q == 0.0f)
        return 0.0f;
    const OctantAngle o = octantAngle(p, q);
    const float a = o.a;
    if (p >= 0.0f && q >= 0.0f)
        return o.steep ? a : 64.0f - a;
    if (q >= 0.0f)
        return o.steep ? -a : -64.0f + a;
    if (p >= 0.0f)
        return o.steep ? 128.0f - a : 64.0f + a;
    return o.steep ? -128.0f + a : -64.0f - a;
}

int32_t mathAtan2Angle65536(float p, float q)
{
    if (p == 0.0f && q == 0.0f)
        return 0;
    const OctantAngle o = octantAngle(p, q);
    const float a = o.a;
    float turns;
    if (p >= 0.0f && q >= 0.0f)
        turns = o.steep ? a : 64.0f - a;
    else if (q >= 0.0f)
        turns = o.steep ? 256.0f - a : 192.0f + a;
    else if (p >= 0.0f)
        turns = o.steep ? 128.0f - a : 64.0f + a;
    else
        turns = o.steep ? 128.0f + a : 192.0f - a;
    return static_cast<int32_t>(turns * 256.0f);
}
