#pragma once

#include "ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Writers of the game's save files for test fixtures: the player save file and the replay
// library file. Each field can be set wrong on purpose.
namespace Formats {

// The file frame: magic, format, payload length, checksum of the payload, payload.
struct SaveFileFrame {
    char magic[4];
    uint32_t format = 1;
    bool badChecksum = false;  // store a checksum that does not match
};
std::vector<uint8_t> buildSaveFile(const SaveFileFrame& frame, const std::vector<uint8_t>& payload);

// One section of a player save payload.
struct PlayerSection {
    char tag[4];
    uint32_t version = 1;
    std::vector<uint8_t> bytes;
    bool badChecksum = false;
};

// A player save payload: the name (at most 17 units) and the sections in order.
std::vector<uint8_t> buildPlayerPayload(const std::u16string& name, const std::vector<PlayerSection>& sections);

// A replay library payload: `image` (at least the index) with its index checksum set.
std::vector<uint8_t> buildLibraryPayload(std::vector<uint8_t> image);

// The game's checksum of bytes (the same CRC the game uses), written here on its own.
uint32_t saveChecksum(const uint8_t* bytes, size_t size);

} // namespace Formats
