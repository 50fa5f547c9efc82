#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The chain-seed pattern reader's fuzz entry (fuzz/ wraps it as a libFuzzer program): an
// accepted file is walked as the seed dropper walks it, every length's group, every record,
// its key and every cell. Answers 0.
extern "C" int chainSeedFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed pattern files made by the project's chain-seed writer.
std::vector<std::vector<uint8_t>> chainSeedFuzzSeeds();
// How many inputs the reader accepted since the program started.
size_t chainSeedFuzzAccepted();
