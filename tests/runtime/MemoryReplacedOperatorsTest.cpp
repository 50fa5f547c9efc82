// A program may replace the basic operator new and delete itself (tests that count
// allocations do). The allocator's own array, nothrow and sized forms then follow those
// replacements, so no block is released by a different family than the one that made it.

#include "runtime/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

int g_news = 0;
int g_deletes = 0;

struct alignas(64) CacheLine {
    unsigned char bytes[64];
};

} // namespace

// Only the two basic forms are replaced on purpose: the sized release and the calls below
// must reach them through the allocator's derived forms.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Wsized-deallocation"

void* operator new(std::size_t size)
{
    ++g_news;
    if (void* pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}

void operator delete(void* pointer) noexcept
{
    if (pointer)
        ++g_deletes;
    std::free(pointer);
}

TEST(MemoryReplacedOperators, DerivedFormsFollowTheProgramsOwn)
{
    const int news = g_news;
    const int deletes = g_deletes;
    int* array = new int[4];
    delete[] array;
    int* single = new (std::nothrow) int(3);
    delete single;
    void* raw = ::operator new(10);
    ::operator delete(raw, 10);
    char* bytes = new (std::nothrow) char[7];
    delete[] bytes;
    EXPECT_EQ(g_news - news, 4);
    EXPECT_EQ(g_deletes - deletes, 4);
}

#pragma GCC diagnostic pop

TEST(MemoryReplacedOperators, AlignedFormsStayWithTheAllocator)
{
    const int news = g_news;
    auto* line = new CacheLine;
    auto* lines = new CacheLine[2];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(line) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lines) % 64, 0u);
    EXPECT_EQ(memBlockView(line).heap(), 0u);
    EXPECT_EQ(memBlockView(lines).heap(), 0u);
    delete line;
    delete[] lines;
    EXPECT_EQ(g_news, news);
    EXPECT_EQ(memCheckHeap(0), nullptr);
}
