/*
 * Checks that C++ allocations, from containers and new expressions to direct calls of the
 * operators, are served by heap 0. The tests allocate, compare the addresses with the bounds in
 * the heap's descriptor, and test alignment or the way a request fails. All but the new-handler
 * test end with a check of the whole heap, where a null result means nothing wrong was found. One
 * test uses an object built during static initialisation, before any test runs. The new handler is
 * process-wide, so the test that installs one depends on it being removed again.
 */
#include "runtime/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace memory_operators_test {

namespace {

// Both bounds are exclusive: data lies behind the first header and before the last. This tells
// where a pointer points, not whether its block is in use.
bool inHeap0(const void* pointer)
{
    const HeapDescriptor d = memHeapDescriptor(0);
    return pointer > static_cast<const void*>(d.firstHeader) && pointer < static_cast<const void*>(d.lastHeader);
}

struct alignas(64) CacheLine {
    unsigned char bytes[64];
};

// The size is rounded up to a multiple of the alignment, so 300 bytes become a sizeof of 512 and
// an array of two takes 1024.
struct alignas(256) Page {
    unsigned char bytes[300];
};

// Constructed during static initialisation. This file is linked ahead of the library, so its
// initialisers run before the allocator's own start-up object: the first allocation has to
// set the allocator up by itself.
struct EarlyUser {
    // Three hundred characters do not fit in the string's internal buffer, so the text needs an
    // allocation of its own as well.
    EarlyUser() : number(new int(42)), text(300, 'e') {}
    int* number;
    std::string text;
};
EarlyUser g_earlyUser;

int g_handlerCalls = 0;

// operator new calls the handler and tries again for as long as one is installed. Removing itself
// here is what ends that loop; a handler that just returned would be called for ever.
void handlerThatGivesUp()
{
    ++g_handlerCalls;
    std::set_new_handler(nullptr);
}

// A size no arena can hold, hidden from the compiler's size warnings.
size_t hugeSize()
{
    volatile size_t size = SIZE_MAX / 2;
    return size;
}

} // namespace

TEST(MemoryOperators, ObjectsAndContainersLiveInHeap0)
{
    auto number = std::make_unique<int>(5);
    std::vector<int> numbers(1000, 7);
    std::string text(200, 'x');
    std::map<int, int> table{{1, 2}, {3, 4}};
    for (const void* pointer : {static_cast<const void*>(number.get()), static_cast<const void*>(numbers.data()),
                                static_cast<const void*>(text.data())}) {
        EXPECT_TRUE(inHeap0(pointer));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer) % 16, 0u);
        EXPECT_EQ(memBlockView(pointer).heap(), 0u);
        EXPECT_EQ(memBlockView(pointer).flags(), 0u);
    }
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(MemoryOperators, AllocationDuringStaticInitialisationWorks)
{
    ASSERT_NE(g_earlyUser.number, nullptr);
    EXPECT_EQ(*g_earlyUser.number, 42);
    EXPECT_TRUE(inHeap0(g_earlyUser.number));
    EXPECT_TRUE(inHeap0(g_earlyUser.text.data()));
    EXPECT_EQ(g_earlyUser.text, std::string(300, 'e'));
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(MemoryOperators, EveryFormHonoursAlignment)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        auto* line = new CacheLine;
        auto* page = new Page;
        auto* lines = new CacheLine[3];
        auto* pages = new (std::nothrow) Page[2];
        // Lengths run from 1 to 8, yet even a single byte is expected at a multiple of 16.
        char* bytes = new char[1 + i];
        void* raw = ::operator new(24, std::align_val_t(128));
        void* rawArray = ::operator new[](24, std::align_val_t(32), std::nothrow);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(line) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(lines) % 64, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 256, 0u);
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % 256, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(raw) % 128, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rawArray) % 32, 0u);
        for (const void* pointer : {static_cast<const void*>(line), static_cast<const void*>(page),
                                    static_cast<const void*>(lines), static_cast<const void*>(pages),
                                    static_cast<const void*>(bytes), static_cast<const void*>(raw),
                                    static_cast<const void*>(rawArray)})
            EXPECT_TRUE(inHeap0(pointer));
        delete line;
        delete page;
        delete[] lines;
        delete[] pages;
        delete[] bytes;
        ::operator delete(raw, 24, std::align_val_t(128));
        ::operator delete[](rawArray, std::align_val_t(32), std::nothrow);
    }
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(MemoryOperators, SizeZeroGetsABlockOfItsOwn)
{
    void* a = ::operator new(0);
    void* b = ::operator new(0);
    void* c = ::operator new[](0, std::nothrow);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // Both blocks are still live here, so equal addresses would mean one block was handed out
    // twice.
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_TRUE(inHeap0(a));
    ::operator delete(a, size_t(0));
    ::operator delete(b);
    ::operator delete[](c);
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(MemoryOperators, ExhaustionThrowsOrReturnsNull)
{
    EXPECT_THROW((void)::operator new(hugeSize()), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](hugeSize()), std::bad_alloc);
    EXPECT_THROW((void)::operator new(hugeSize(), std::align_val_t(64)), std::bad_alloc);
    // More than heap 0 holds, though small enough to represent.
    EXPECT_THROW((void)::operator new(kHeap0ArenaBytes), std::bad_alloc);
    // The nothrow forms report the same failure as a null pointer, with no exception leaving them.
    EXPECT_EQ(::operator new(hugeSize(), std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](hugeSize(), std::nothrow), nullptr);
    EXPECT_EQ(::operator new(hugeSize(), std::align_val_t(64), std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](hugeSize(), std::align_val_t(64), std::nothrow), nullptr);
    // Refused requests must leave the heap's structure as sound as before.
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(MemoryOperators, NewHandlerRunsBeforeTheFailure)
{
    g_handlerCalls = 0;
    std::set_new_handler(handlerThatGivesUp);
    EXPECT_THROW((void)::operator new(hugeSize()), std::bad_alloc);
    // One call is the exact count: the handler removes itself, so the next failed attempt finds
    // none and throws.
    EXPECT_EQ(g_handlerCalls, 1);

    g_handlerCalls = 0;
    // Installed afresh, because the first failure left no handler behind.
    std::set_new_handler(handlerThatGivesUp);
    EXPECT_EQ(::operator new(hugeSize(), std::nothrow), nullptr);
    EXPECT_EQ(g_handlerCalls, 1);
    EXPECT_EQ(std::get_new_handler(), nullptr);
}

} // namespace memory_operators_test
