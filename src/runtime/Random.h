#pragma once

#include <cstdint>

// The process-wide linear congruential generator. Only presentation values draw from it;
// everything that shapes play uses the match's own seeded source.
extern uint32_t randState;

// The generator's step: state * 1566083941 + 2531011 (mod 2^32).
constexpr uint32_t randStep(uint32_t state) { return state * 1566083941u + 2531011u; }

// Advance the state; return the high 16 bits, scaled into 0..range-1 when range is not 0.
uint32_t randNext(uint16_t range);

// Set the state (start-up seeds it from the time of day; tests set it directly).
void randSeed(uint32_t seed);
