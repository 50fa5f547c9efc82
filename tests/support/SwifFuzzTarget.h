#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The layout reader's fuzz entry (fuzz/ wraps it as a libFuzzer program): the bytes are
// read as a layout file the way the game reads one, copied and in place; a layout that is
// accepted has every animation of every layer played both ways, every cast queried and
// cloned, and is read a second time from its relocated buffer. Answers 0.
extern "C" int swifFuzzTestOneInput(const uint8_t* data, size_t size);

// The seeds: those of the layout writer, then the inputs of past findings.
std::vector<std::vector<uint8_t>> swifFuzzSeeds();
// Seed layouts made by the project's layout writer: the rich sample and a one-cast layout.
std::vector<std::vector<uint8_t>> swifFuzzWriterSeeds();
// Inputs that once made the reader fault, kept as regression cases.
std::vector<std::vector<uint8_t>> swifFuzzFindings();

// How many reads the entry accepted since the program started.
size_t swifFuzzAccepted();
