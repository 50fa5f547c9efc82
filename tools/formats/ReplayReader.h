#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "online/ReplayFormat.h"

// Reader of replay blocks for tests and tools: takes a block in either byte order, checks it
// with the game's own validation and unpacks every game's inputs and events.
namespace Formats {

struct ReplayGameDump {
    Nubi::Replay::ReplayGameEntry entry{};
    std::vector<uint8_t> frames[Nubi::Replay::kMaxSlots];  // decoded per-frame inputs
    std::vector<uint64_t> events;                          // packed, first logged first
};

struct ReplayDump {
    bool stored = false;  // the bytes were in the stored (big-endian) form
    Nubi::Replay::ReplayHeader header{};
    Nubi::Replay::ReplaySlotBlock slots[Nubi::Replay::kMaxSlots]{};
    std::vector<ReplayGameDump> games;
};

// Read a block; false with a message in `error` when it is not a valid replay.
bool readReplay(const uint8_t* data, size_t size, ReplayDump& out, std::string* error = nullptr);

// Names as printable text (UTF-16 up to the terminator; characters beyond ASCII as \uXXXX).
std::string replayNameText(const char16_t* name);

} // namespace Formats
