#pragma once

#include <cstddef>

// Inflate one zlib stream of `packedSize` bytes into exactly `outSize` bytes. True only
// when the stream is whole, checks out, and fills the output to the last byte.
bool sysInflate(const void* packed, size_t packedSize, void* out, size_t outSize);
