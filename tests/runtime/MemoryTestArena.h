#pragma once

#include "runtime/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A private heap for allocator tests, so that addresses and the free list are not disturbed
// by the test framework's own allocations in heap 0. Each arena formats its heap afresh over
// the start of one process-wide buffer (page aligned, touched only where blocks are made).
class TestArena {
public:
    static constexpr int kHeap = 9;
    static constexpr size_t kMaxBytes = size_t(64) << 20;

    explicit TestArena(size_t bytes = size_t(1) << 20) : bytes_(bytes)
    {
        memFormatHeap(kHeap, base(), base() + bytes);
    }

    // Start of the arena (the first header).
    static char* base()
    {
        static char* buffer = static_cast<char*>(std::aligned_alloc(4096, kMaxBytes));
        return buffer;
    }
    size_t bytes() const { return bytes_; }
    // Offset of a pointer from the arena start.
    static uint64_t offsetOf(const void* pointer)
    {
        return static_cast<uint64_t>(static_cast<const char*>(pointer) - base());
    }
    void* alloc(size_t size, size_t alignment = 4, unsigned flags = 0) const
    {
        return memAlloc(size, kHeap, alignment, flags);
    }

private:
    size_t bytes_;
};
