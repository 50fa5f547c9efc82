#pragma once

#include <cstdint>
#include <random>
#include <vector>

// One random change to a writer-made file for the fuzz tests: flipped bits, an edge value
// written over a little-endian field (16, 32 or 64 bits) near the start, a cut, growth, or a
// random byte. The caller seeds the generator, so a failure repeats.
void fuzzMutate(std::vector<uint8_t>& bytes, std::mt19937& rng, size_t fieldArea = 128);
