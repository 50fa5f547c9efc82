#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fuzz entries of the sound readers (fuzz/ wraps each as a libFuzzer program); tests/fuzz
// runs them over mutated writer-made files.
// Both answer 0.

// The bytes as a wave bank: parsed, every entry's format made, each playable entry mixed
// offline for a while, and the bank loaded as a caller's voice-bank image whose cues play.
extern "C" int waveBankFuzzTestOneInput(const uint8_t* data, size_t size);
// The bytes as an ADX file: the header read and the frames decoded through the loop.
extern "C" int adxFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed wave banks (PCM, ADPCM, compact tables, empty) made by the project's bank writer.
std::vector<std::vector<uint8_t>> waveBankFuzzSeeds();
// Seed ADX files (stereo, looping mono) made by the project's ADX encoder.
std::vector<std::vector<uint8_t>> adxFuzzSeeds();
