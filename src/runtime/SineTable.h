#pragma once

#include <array>
#include <cstdint>

// The shared sine table of 256 steps per turn. Angles between steps are read with linear
// interpolation, so every user of the table sees the same values on every machine.
struct SineTableEntry {
    float sin;
    float cos;
    float sinDelta; // sin of the next step minus this one
    float cosDelta; // cos of the next step minus this one
};

extern const std::array<SineTableEntry, 256> sineTable256;

// Sine and cosine of an angle in 1/256 turns (any value; whole turns wrap).
void sineTable256SinCos(float angle, float* sine, float* cosine);

// Sine and cosine of a 16-bit angle: the high byte is the step, the low byte / 256 the
// fraction toward the next step.
void sineTable256SinCos16(uint16_t angle, float* sine, float* cosine);
