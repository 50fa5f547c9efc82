#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The archive reader's fuzz entry: the bytes are written to a file that is opened as an
// archive in both modes, every member is read, loaded and sized, and the file is loaded
// whole. fuzz/ wraps it as a libFuzzer program; tests/fuzz runs it over mutated archives.
extern "C" int archiveFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed archives for it, made by the project's archive writer in both byte orders.
std::vector<std::vector<uint8_t>> archiveFuzzSeeds();
