// The per-thread caches of heap 0's blocks up to 64 KiB: a released block waits in its
// thread's cache (still marked used) and is handed out again for any request of its size
// class; it goes back to the free list when the cache is emptied, when its bin fills, when
// the thread ends, and at once while the caches are off. Other heaps and larger blocks
// never pass through a cache.

#include "runtime/Memory.h"

#include "MemoryTestArena.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <pthread.h>
#include <thread>
#include <vector>

namespace memory_cache_test {

namespace {

// Turns the caches back to what they were however a test ends.
struct CachesSetting {
    explicit CachesSetting(bool on) : previous(memSetThreadCaches(on)) {}
    ~CachesSetting() { memSetThreadCaches(previous); }
    bool previous;
};

// The header of a handed-out pointer (read while the block is in use).
const HeapBlockHeader* headerOf(const void* pointer) { return memBlockView(pointer).address; }

// Whether the bytes of a header lie in a free block of heap 0 (its own, or a neighbour's that
// absorbed it). Read on another thread, whose cache is empty: the diagnostics empty the
// calling thread's cache, which would hide what the cache of this one holds. The copy of the
// chain lives in the C library's heap so the look itself changes nothing in heap 0.
struct FreeBlockQuery {
    const HeapBlockHeader* header;
    bool free;
};

void* answerFreeBlockQuery(void* argument)
{
    auto* query = static_cast<FreeBlockQuery*>(argument);
    const size_t count = memHeapBlocks(0, nullptr, 0) + 64;
    auto* views = static_cast<MemBlockView*>(std::malloc(count * sizeof(MemBlockView)));
    const size_t n = memHeapBlocks(0, views, count);
    const char* at = reinterpret_cast<const char*>(query->header);
    for (size_t i = 0; i + 1 < n && i + 1 < count; ++i)
        if (at >= reinterpret_cast<const char*>(views[i].address) && at < reinterpret_cast<const char*>(views[i + 1].address))
            query->free = views[i].isFree();
    std::free(views);
    return nullptr;
}

// A plain POSIX thread: std::thread would allocate its state in heap 0, and a just released
// small block is exactly what that allocation would take.
bool inFreeBlock(const HeapBlockHeader* header)
{
    FreeBlockQuery query{header, false};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &answerFreeBlockQuery, &query) != 0) return false;
    pthread_join(thread, nullptr);
    return query.free;
}

} // namespace

TEST(MemoryThreadCache, SmallBlocksOfHeapZeroWaitAndComeBackForTheirClass)
{
    CachesSetting on(true);
    // A request of 16 bytes to 64 KiB + 12 (its size rounded to 4, plus the alignment's slack
    // over 4) is rounded up to its class's size: 16c + 12 bytes up to 524, then four steps
    // per doubling; a block is cached by its data size (more than that when a free block was
    // taken whole): 28 bytes to 64 KiB + 12.
    const struct {
        size_t size;
        size_t alignment;
        uint64_t classBytes;  // 0: not a cached request
    } cases[] = {{1, 16, 28}, {100, 16, 124}, {112, 16, 124}, {113, 16, 140}, {512, 16, 524},
                 {513, 16, 652}, {640, 16, 652}, {641, 16, 780}, {4096, 16, 4108}, {65536, 16, 65548},
                 {65537, 16, 0}, {4, 4, 0}, {8, 4, 0}, {16, 4, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        void* a = memAlloc(c.size, 0, c.alignment, 0);
        ASSERT_NE(a, nullptr);
        const uint64_t blockSize = memBlockView(a).size();
        if (c.classBytes) {
            EXPECT_GE(blockSize, c.classBytes);
            EXPECT_LT(blockSize, c.classBytes + 48 + 4) << "at most a block taken whole";
        }
        const HeapBlockHeader* header = headerOf(a);
        const bool cached = blockSize >= 28 && blockSize <= 65548;
        memFree(a);
        EXPECT_EQ(inFreeBlock(header), !cached) << blockSize;
        void* b = memAlloc(c.size, 0, c.alignment, 0);
        // Only a request the caches serve takes it back (a tiny one that was given a larger
        // free block whole still leaves it in the cache).
        if (cached && c.classBytes && blockSize == memBlockView(b).size()) {
            EXPECT_EQ(b, a) << "the cached block is handed out again";
        }
        const HeapBlockHeader* bHeader = headerOf(b);
        memFree(b);
        memFlushThreadCache();
        EXPECT_TRUE(inFreeBlock(bHeader));
    }

    // Any request of a class takes the class's newest block; a request of the next class
    // does not.
    memFlushThreadCache();
    // Best fit may hand out a free hole a little larger than the class whole, and such a block
    // is cached with the larger class: what the program allocated before decides whether one
    // lies about. Those are held until a block of the class's own size comes.
    void* held[64];
    size_t heldCount = 0;
    void* small = nullptr;
    for (;;) {
        small = memAlloc(97, 0, 16, 0);  // needs 112: class 7, 124-byte blocks
        ASSERT_NE(small, nullptr);
        if (memBlockView(small).size() == 124) break;
        ASSERT_LT(heldCount, std::size(held)) << "no block of the class's own size";
        held[heldCount++] = small;
    }
    memFree(small);
    EXPECT_EQ(memAlloc(112, 0, 16, 0), small) << "needs 124: the same class";
    memFree(small);
    void* next = memAlloc(113, 0, 16, 0);  // needs 128: class 8
    EXPECT_NE(next, small);
    memFree(next);
    for (size_t i = 0; i < heldCount; ++i) memFree(held[i]);
    memFlushThreadCache();

    // A private heap keeps every release on its free list.
    TestArena arena;
    void* p = arena.alloc(64, 16);
    void* guard = arena.alloc(64, 16);
    memFree(p);
    MemBlockView first;
    ASSERT_GE(memHeapBlocks(TestArena::kHeap, &first, 1), 1u);
    EXPECT_TRUE(first.isFree());
    memFree(guard);
}

TEST(MemoryThreadCache, AFullBinGoesBackInABatchAndOffReleasesAtOnce)
{
    CachesSetting on(true);
    // Thirty-three blocks of exactly 220 data bytes (a 200-byte request at 16-byte alignment
    // needs 212, rounded up to its class); blocks that happened to be taken whole at a larger
    // size wait aside. The blocks an empty bin took ahead go back before the releases start.
    std::vector<void*> blocks, aside;
    while (blocks.size() < 33) {
        void* p = memAlloc(200, 0, 16, 0);
        ASSERT_NE(p, nullptr);
        (memBlockView(p).size() == 220 ? blocks : aside).push_back(p);
    }
    memFlushThreadCache();
    std::vector<const HeapBlockHeader*> headers;
    for (void* p : blocks) headers.push_back(headerOf(p));
    for (void* p : blocks) memFree(p);
    // Thirty-two fit in the bin; the thirty-third release sends the sixteen oldest back first.
    for (int i = 0; i < 33; ++i) EXPECT_EQ(inFreeBlock(headers[i]), i < 16) << i;
    // Handed out newest first, from the blocks still waiting.
    EXPECT_EQ(memAlloc(200, 0, 16, 0), blocks[32]);
    memFree(blocks[32]);
    memFlushThreadCache();
    for (const HeapBlockHeader* h : headers) EXPECT_TRUE(inFreeBlock(h));
    for (void* p : aside) memFree(p);

    CachesSetting off(false);
    void* q = memAlloc(200, 0, 16, 0);
    const HeapBlockHeader* qHeader = headerOf(q);
    memFree(q);
    EXPECT_TRUE(inFreeBlock(qHeader));
}

TEST(MemoryThreadCache, AThreadsCachedBlocksGoBackWhenItEnds)
{
    CachesSetting on(true);
    std::vector<const HeapBlockHeader*> released;
    std::thread worker([&released] {
        std::vector<void*> blocks;
        for (size_t size : {24, 100, 100, 300}) blocks.push_back(memAlloc(size, 0, 16, 0));
        for (void* p : blocks) released.push_back(headerOf(p));
        for (void* p : blocks) memFree(p);
        for (const HeapBlockHeader* h : released) EXPECT_FALSE(inFreeBlock(h)) << "waiting in the worker's cache";
    });
    worker.join();
    for (const HeapBlockHeader* h : released) EXPECT_TRUE(inFreeBlock(h));
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(MemoryThreadCacheDeathTest, ReleasingACachedBlockTwiceStopsTheProgram)
{
    CachesSetting on(true);
    void* p = memAlloc(64, 0, 16, 0);
    // Both releases happen in the dying child with nothing allocated between them: the test's
    // own machinery allocates, and could otherwise be handed the cached block back.
    EXPECT_DEATH(
        {
            memFree(p);
            memFree(p);
        },
        "already free");
    memFree(p);
    memFlushThreadCache();
}

} // namespace memory_cache_test
