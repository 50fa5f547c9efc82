#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The game-server answer codec's fuzz entry (fuzz/ wraps it as a libFuzzer program): one
// answer frame is opened with the game's codec, and again with encryption off so that
// mutated bytes reach the inflater and the length and CRC checks directly. Answers 0.
extern "C" int httpDataFuzzTestOneInput(const uint8_t* data, size_t size);

// Seeds: answers of assorted sizes from the game-server stand-in's own encoder, encrypted and
// plain.
std::vector<std::vector<uint8_t>> httpDataFuzzSeeds();

// The result the last input got from codec 0 (encryption on) or 1 (off).
int httpDataFuzzLastResult(int codec);
