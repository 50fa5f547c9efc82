#pragma once

#include <cstdint>

// Graphics services that start-up and shut-down call, in their least working form until
// the texture memory, fonts exist.

// [SECTION] Texture memory

namespace VramNodePool {
// Make the pool of texture-memory nodes (2048).
void reset(int nodes);
int nodeCount();
} // namespace VramNodePool

// Construct the three texture-memory heaps.
void vramInit();

namespace VramHeap {
// Release the texture memory no texture references any more, in all three heaps.
void releaseUnreferenced();
} // namespace VramHeap

// [SECTION] Fonts and texts

// The shared default font, made on first use.
struct DefaultFont {
    int32_t glyphCount = 0;
};
DefaultFont* fontGetDefault();
