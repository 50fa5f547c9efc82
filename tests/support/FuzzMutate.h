#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// One random change to a file for the fuzz drivers: flipped bits, an edge value written over
// a 32-bit field among the first `fieldSpan` bytes (in either byte order), a cut, an
// insertion, or one random byte.
void fuzzMutate(std::vector<uint8_t>& bytes, std::mt19937& rng, size_t fieldSpan = 96);

// Drive a fuzz entry the way the fuzz tests do: every seed, then `rounds` inputs made of a
// random seed with one to three fuzzMutate changes (fixed `seed`, so a failure repeats),
// then no input at all; each call must answer 0 (a failed assertion ends the test).
void fuzzDrive(const std::vector<std::vector<uint8_t>>& seeds, int (*entry)(const uint8_t*, size_t), uint32_t seed,
               int rounds, size_t fieldSpan = 96);
