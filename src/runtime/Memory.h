#pragma once

#include <cstddef>
#include <cstdint>

// The game's heap allocator (interface; the arena implementation replaces Memory.cpp).

constexpr int kHeapThreadDefault = 32;

// Allocate `size` bytes from `heap` (0-31, or 32 for the calling thread's default heap)
// aligned to `alignment`; flag bit 0 asks for zero-filled memory. Null when nothing fits.
void* memAlloc(size_t size, int heap, size_t alignment, unsigned flags);
// Release a block of memAlloc; null is ignored.
void memFree(void* pointer);
// Switch allocate-from-top on (1) or off (0); returns the previous mode.
int memSetAllocFromTop(int mode);
// The memory group stamped on new blocks (the scene id + 1, at most 509).
void memSetGroup(unsigned group);
unsigned memGetGroup();
