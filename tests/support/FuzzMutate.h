#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// One random change to a file for the fuzz drivers: flipped bits, an edge value written over
// a 32-bit field among the first `fieldSpan` bytes (in either byte order), a cut, an
// insertion, or one random byte.
void fuzzMutate(std::vector<uint8_t>& bytes, std::mt19937& rng, size_t fieldSpan = 96);
