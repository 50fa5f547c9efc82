#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Fuzz entries of the cabinet's own files (fuzz/ wraps each as a libFuzzer program; tests/fuzz
// runs them over mutated seeds). Both answer 0 and trap on a broken promise of the reader.

// The bytes as the cabinet settings file: parsed over the defaults; every key list keeps at
// most its four keys and the matching group is a letter or none.
extern "C" int cabinetSettingsFuzzTestOneInput(const uint8_t* data, size_t size);
// The bytes as a backup record file, checked for the record size the file claims and for two
// other sizes; an intact record encodes back to the same bytes.
extern "C" int backupRecordFuzzTestOneInput(const uint8_t* data, size_t size);

// Seeds: the settings file the game writes with its defaults, and variants of its lines.
std::vector<std::vector<uint8_t>> cabinetSettingsFuzzSeeds();
// Seeds: records of a few sizes made by the game's record encoder.
std::vector<std::vector<uint8_t>> backupRecordFuzzSeeds();
