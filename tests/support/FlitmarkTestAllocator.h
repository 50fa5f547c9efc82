#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphic/Flitmark/Allocator.h"

// A UI library allocator for tests: counts live blocks (so a test can see that teardown
// gives everything back) and can be told to refuse allocations after a given number.
class FlitmarkTestAllocator final : public Flitmark::MemoryAllocator {
public:
    void* allocate(size_t size, size_t) override { return allocate(size); }
    void* allocate(size_t size) override
    {
        ++requests;
        if (failAfter >= 0 && requests > failAfter)
            return nullptr;
        if (size == SIZE_MAX)
            return nullptr;
        void* block = std::malloc(size ? size : 1);
        if (block) {
            std::memset(block, 0xcd, size); // no caller may rely on fresh memory being zero
            ++live;
        }
        return block;
    }
    void free(void* block) override
    {
        if (block) {
            --live;
            std::free(block);
        }
    }

    // Install a fresh state of the one test allocator and return it.
    static FlitmarkTestAllocator& install(long failAfterRequests = -1)
    {
        static FlitmarkTestAllocator allocator;
        allocator.live = 0;
        allocator.requests = 0;
        allocator.failAfter = failAfterRequests;
        Flitmark::setAllocator(&allocator);
        return allocator;
    }

    long live = 0;
    long requests = 0;
    long failAfter = -1;
};
