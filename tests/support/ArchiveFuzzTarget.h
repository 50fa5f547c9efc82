#pragma once

#include <cstddef>
#include <cstdint>

// The archive reader's fuzz entry: the bytes are written to a file that is opened as an
// archive in both modes, every member is read, loaded and sized, and the file is loaded
// whole. Built with clang's -fsanitize=fuzzer (this file plus the runtime and platform
// libraries) it is a libFuzzer target; tests/fuzz runs it over mutated archives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
