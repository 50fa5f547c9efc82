// The per-thread caches of heap 0's small blocks: a released block waits in its thread's
// cache (still marked used) and is handed out again for exactly its size; it goes back to
// the free list when the cache is emptied, when its bin fills, when the thread ends, and at
// once while the caches are off. Other heaps and larger blocks never pass through a cache.

#include "runtime/Memory.h"

#include "MemoryTestArena.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Turns the caches back to what they were however a test ends.
struct CachesSetting {
    explicit CachesSetting(bool on) : previous(memSetThreadCaches(on)) {}
    ~CachesSetting() { memSetThreadCaches(previous); }
    bool previous;
};

bool blockIsFree(const void* pointer) { return memBlockView(pointer).isFree(); }

} // namespace

TEST(MemoryThreadCache, SmallBlocksOfHeapZeroWaitAndComeBackForTheirExactSize)
{
    CachesSetting on(true);
    // A block is cached by its data size (which is more than the request when a free block
    // was taken whole): 16 to 524 bytes.
    const struct {
        size_t size;
        size_t alignment;
    } cases[] = {{1, 16}, {100, 16}, {512, 16}, {513, 16}, {4096, 16}, {4, 4}, {8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        void* a = memAlloc(c.size, 0, c.alignment, 0);
        ASSERT_NE(a, nullptr);
        const uint64_t blockSize = memBlockView(a).size();
        const bool cached = blockSize >= 16 && blockSize <= 524;
        memFree(a);
        EXPECT_EQ(blockIsFree(a), !cached) << blockSize;
        void* b = memAlloc(c.size, 0, c.alignment, 0);
        if (cached && blockSize == memBlockView(b).size()) EXPECT_EQ(b, a) << "the cached block is handed out again";
        memFree(b);
        memFlushThreadCache();
        EXPECT_TRUE(blockIsFree(b));
    }

    // A private heap keeps every release on its free list.
    TestArena arena;
    void* p = arena.alloc(64, 16);
    memFree(p);
    EXPECT_TRUE(blockIsFree(p));
}

TEST(MemoryThreadCache, AFullBinGoesBackInABatchAndOffReleasesAtOnce)
{
    CachesSetting on(true);
    // Seventeen blocks of exactly 212 data bytes (a 200-byte request at 16-byte alignment);
    // blocks that happened to be taken whole at a larger size wait aside.
    std::vector<void*> blocks, aside;
    while (blocks.size() < 17) {
        void* p = memAlloc(200, 0, 16, 0);
        ASSERT_NE(p, nullptr);
        (memBlockView(p).size() == 212 ? blocks : aside).push_back(p);
    }
    for (void* p : blocks) memFree(p);
    // Sixteen fit in the bin; the seventeenth release sends the eight oldest back first.
    for (int i = 0; i < 17; ++i) EXPECT_EQ(blockIsFree(blocks[i]), i < 8) << i;
    // Handed out newest first, from the blocks still waiting.
    EXPECT_EQ(memAlloc(200, 0, 16, 0), blocks[16]);
    memFree(blocks[16]);
    memFlushThreadCache();
    for (void* p : blocks) EXPECT_TRUE(blockIsFree(p));
    for (void* p : aside) memFree(p);

    CachesSetting off(false);
    void* q = memAlloc(200, 0, 16, 0);
    memFree(q);
    EXPECT_TRUE(blockIsFree(q));
}

TEST(MemoryThreadCache, AThreadsCachedBlocksGoBackWhenItEnds)
{
    CachesSetting on(true);
    std::vector<void*> released;
    std::thread worker([&released] {
        for (size_t size : {24, 100, 100, 300}) released.push_back(memAlloc(size, 0, 16, 0));
        for (void* p : released) memFree(p);
        for (void* p : released) EXPECT_FALSE(blockIsFree(p)) << "waiting in the worker's cache";
    });
    worker.join();
    for (void* p : released) EXPECT_TRUE(blockIsFree(p));
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(MemoryThreadCacheDeathTest, ReleasingACachedBlockTwiceStopsTheProgram)
{
    CachesSetting on(true);
    void* p = memAlloc(64, 0, 16, 0);
    memFree(p);
    EXPECT_DEATH(memFree(p), "already free");
    memFlushThreadCache();
}
