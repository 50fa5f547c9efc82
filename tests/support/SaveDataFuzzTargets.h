#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Seeds for the save-data readers' fuzz entries (PlayerSaveFile::fuzzOneInput and
// replayLibraryFuzzOneInput, which live beside their readers), made by the project's
// save-data writer.

// A player save's payload with all sections and with one, and a whole save file around it.
std::vector<std::vector<uint8_t>> playerSaveFuzzSeeds();
// A replay library file with a small image (the reader is driven through its index and
// frame checks).
std::vector<std::vector<uint8_t>> replayLibraryFuzzSeeds();
