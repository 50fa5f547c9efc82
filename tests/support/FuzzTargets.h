#pragma once

// Every fuzz entry of the project with its seeds, by name: fuzz/ builds one libFuzzer
// program per entry (fuzz_<name>) and its seed writer fills one corpus folder per entry
// from this table.

#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget {
    const char* name;
    int (*entry)(const uint8_t* data, size_t size);
    std::vector<std::vector<uint8_t>> (*seeds)();
};

// The table, in a fixed order.
const std::vector<FuzzTarget>& fuzzTargets();
