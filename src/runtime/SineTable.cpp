/*
 * Builds a table of sines and cosines for 256 steps per turn once, during static initialisation,
 * and reads it with linear interpolation. Both public functions split their angle into a whole
 * step and a fraction, then share interpolate().
 */
#include "runtime/SineTable.h"

#include <cmath>

namespace {

std::array<SineTableEntry, 256> buildSineTable256()
{
    std::array<SineTableEntry, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double angle = 2.0 * 3.14159265358979323846 * i / 256.0;
        table[i].sin = static_cast<float>(std::sin(angle));
        table[i].cos = static_cast<float>(std::cos(angle));
    }
    // A second pass, because each delta needs its neighbour filled in. Step 255 wraps to step 0
    // through the mask.
    for (int i = 0; i < 256; ++i) {
        const SineTableEntry& next = table[(i + 1) & 255];
        table[i].sinDelta = next.sin - table[i].sin;
        table[i].cosDelta = next.cos - table[i].cos;
    }
    return table;
}

void interpolate(unsigned step, float fraction, float* sine, float* cosine)
{
    const SineTableEntry& entry = sineTable256[step & 255];
    *sine = entry.sin + fraction * entry.sinDelta;
    *cosine = entry.cos + fraction * entry.cosDelta;
}

} // namespace

const std::array<SineTableEntry, 256> sineTable256 = buildSineTable256();

void sineTable256SinCos(float angle, float* sine, float* cosine)
{
    // floor() keeps the fraction from 0 up to 1 for negative angles too: -0.25 gives step -1,
    // masked to 255, and fraction 0.75.
    const float whole = std::floor(angle);
    interpolate(static_cast<unsigned>(static_cast<long long>(whole)), angle - whole, sine, cosine);
}

void sineTable256SinCos16(uint16_t angle, float* sine, float* cosine)
{
    interpolate(angle >> 8, static_cast<float>(angle & 0xFF) / 256.0f, sine, cosine);
}
