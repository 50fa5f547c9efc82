#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The replay block readers' fuzz entry (fuzz/ wraps it as a libFuzzer program): the bytes
// are validated as the replay player does, read as replaydump reads them, and converted to
// the stored byte order and back; a block that passes validation is played through as the
// replay player reads it (every slot's block taken into an entry, the rule options, every
// game's input streams and events). Answers 0; a conversion that does not restore the block
// is a fault and aborts.
extern "C" int replayFuzzTestOneInput(const uint8_t* data, size_t size);

// The same reads; false when converting to the other byte order and back changed the block.
bool replayFuzzReadAll(const uint8_t* data, size_t size);

// Seed blocks made by the project's replay writer: one, two and five games, in native and
// stored byte order.
std::vector<std::vector<uint8_t>> replayFuzzSeeds();
