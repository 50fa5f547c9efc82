#pragma once

#include <cstdint>
#include <vector>

#include "online/ReplayFormat.h"

// Writer of replay blocks for tests and tools: lays out a block from a plain description,
// independently of the game's recorder, so tests can check the recorder and the readers
// against it.
namespace Formats {

struct ReplayGameSpec {
    uint32_t seed = 0;
    uint32_t haltFrame = 0;
    std::vector<uint8_t> frames[Nubi::Replay::kMaxSlots];  // one 7-bit input value per frame
    std::vector<uint64_t> events;                          // packed events, first logged first
};

struct ReplaySpec {
    Nubi::Replay::ReplayHeader header{};  // magic, version and game count are filled in
    Nubi::Replay::ReplaySlotBlock slots[Nubi::Replay::kMaxSlots]{};
    std::vector<ReplayGameSpec> games;
};

// The run-length coding of a slot's per-frame inputs.
std::vector<uint8_t> encodeInputFrames(const std::vector<uint8_t>& frames);

// A 92,784-byte block in native form, or in the stored form when `stored` is set; empty when
// the games do not fit.
std::vector<uint8_t> buildReplay(const ReplaySpec& spec, bool stored = false);

} // namespace Formats
