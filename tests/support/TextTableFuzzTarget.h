#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The text-table reader's fuzz entry (fuzz/ wraps it as a libFuzzer program): the bytes
// are attached as a table and every message of every row is walked to its end tag, bounded
// by the table's end, as the message manager does. Answers 0.
extern "C" int textTableFuzzTestOneInput(const uint8_t* data, size_t size);

// Seed tables made by the project's text-table writer, with and without end tags.
std::vector<std::vector<uint8_t>> textTableFuzzSeeds();
// How many inputs the reader accepted since the program started.
size_t textTableFuzzAccepted();
