#pragma once

#include <array>
#include <cstdint>

// Shared numeric helpers: the geometric series of the easing code and the table-driven
// arctangents that turn a vector into an angle.
//
// Angles are measured from the +q axis toward +p. The tables are computed at compile time,
// so no result ever depends on the C library's arctangent.

// An arctangent sample and the rise to the next sample, in 1/256 of a turn.
struct AtanSample {
    float value;
    float slope;
};

// Entry k: atan(k / 128) in 1/65536 of a turn, rounded to the nearest integer.
extern const std::array<uint16_t, 129> atanTable128;
// Entry k: atan(k / 32) in 1/256 of a turn and the difference to entry k + 1.
extern const std::array<AtanSample, 33> atanTable32;

// a * (1 - q^n) / (1 - q): the sum of n terms starting at a with ratio q (n * a when q is
// exactly 1).
float mathGeometricSum(float n, float a, float q);

// The direction of (p, q) in 65536 units a turn: 0 along +q, 0x4000 along +p.
uint16_t mathAtan2Angle16(float p, float q);
// The direction of (p, q) in 1/256 turns, -128 to +128: 0 along +q, +64 along +p,
// -64 along -p, +-128 along -q. (0, 0) gives 0.
float mathAtan2Angle256f(float p, float q);
// The direction of (p, q) in 1/65536 turns, 0 to 65536: 0 along +q, 16384 along +p,
// 32768 along -q, 49152 along -p. (0, 0) gives 0.
int32_t mathAtan2Angle65536(float p, float q);
