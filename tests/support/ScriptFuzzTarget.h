#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The script interpreter's fuzz entry (fuzz/ wraps it as a libFuzzer program): the input is
// an event script, run on a headless match of its own: every hook label once, then a few
// frames of the match with the interpreter's updates. Answers 0.
extern "C" int scriptFuzzTestOneInput(const uint8_t* data, size_t size);

// Scripts that use the language and the game commands, then the inputs of past findings.
std::vector<std::vector<uint8_t>> scriptFuzzSeeds();
// Inputs that once led to a finding, kept as regression cases.
std::vector<std::vector<uint8_t>> scriptFuzzFindings();
// How many statements-bearing runs happened since the program started (a run ran at least
// one statement).
size_t scriptFuzzRuns();
