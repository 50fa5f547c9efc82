#pragma once

#include "runtime/Memory.h"

#include <cstddef>
#include <cstdint>

// A private heap for allocator tests, so that addresses and the free list are not disturbed
// by the test framework's own allocations in heap 0. The arena is one page-aligned block of
// heap 1, given back when the test ends.
class TestArena {
public:
    static constexpr int kHeap = 9;

    explicit TestArena(size_t bytes = size_t(1) << 20)
        : bytes_(bytes), base_(static_cast<char*>(memAlloc(bytes, 1, 4096, 0)))
    {
        memFormatHeap(kHeap, base_, base_ + bytes);
    }
    ~TestArena() { memFree(base_); }

    TestArena(const TestArena&) = delete;
    TestArena& operator=(const TestArena&) = delete;

    // Start of the arena (the first header).
    char* base() const { return base_; }
    size_t bytes() const { return bytes_; }
    // Offset of a pointer from the arena start.
    uint64_t offsetOf(const void* pointer) const
    {
        return static_cast<uint64_t>(static_cast<const char*>(pointer) - base_);
    }
    void* alloc(size_t size, size_t alignment = 4, unsigned flags = 0) const
    {
        return memAlloc(size, kHeap, alignment, flags);
    }

private:
    size_t bytes_;
    char* base_;
};
