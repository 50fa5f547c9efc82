#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The DDS loader's fuzz entry (fuzz/ wraps it as a libFuzzer program): the bytes are taken
// as a whole image file the way the texture resource takes it, the headers are read and
// checked, the subresource table is filled and every byte a device upload would read is
// read. Answers 0; tests/fuzz runs it over mutated writer-made files.
extern "C" int ddsFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed files for it, made by the project's DDS writer: plain, DX10, cube, volume, array.
std::vector<std::vector<uint8_t>> ddsFuzzSeeds();
