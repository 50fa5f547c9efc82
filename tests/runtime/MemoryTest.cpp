/*
 * Checks the heap allocator from the outside: block layout, fitting and splitting, merging,
 * free-list order, allocate-from-top mode, tags, threads and page residency. Many tests build a
 * TestArena, which formats heap 9 over a block borrowed from heap 1, allocate in it, then read the
 * structure back through memBlockView, heapBlocks and freeList. A null result from memCheckHeap
 * stands for a sound heap, and a chain of two blocks, one free and one sentinel, shows that
 * everything was released and merged. Allocate-from-top mode and the current group outlast a
 * single call, so tests that change them set them back.
 */
#include "runtime/Memory.h"
#include "platform/SanitizerBuild.h"

#include "MemoryTestArena.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(TUMBALO_ASAN_BUILD)
#include <sanitizer/asan_interface.h>
#endif

namespace memory_test {

namespace {

// Walks the chain in address order, end sentinel included. The call with a null buffer yields the
// count that sizes the vector, and the second call fills it. On heap 9 the count holds still
// between the two, because the vector's own storage comes from another heap.
std::vector<MemBlockView> heapBlocks(int heap)
{
    std::vector<MemBlockView> blocks(memHeapBlocks(heap, nullptr, 0));
    blocks.resize(memHeapBlocks(heap, blocks.data(), blocks.size()));
    return blocks;
}

// Same two-call pattern as heapBlocks, but the entries come in free-list order, head first, so the
// index tells which block the allocator meets first.
std::vector<MemBlockView> freeList(int heap)
{
    std::vector<MemBlockView> entries(memFreeList(heap, nullptr, 0));
    entries.resize(memFreeList(heap, entries.data(), entries.size()));
    return entries;
}

// Restores allocate-from-top mode even when an assertion ends the test early.
struct FromTop {
    FromTop() : previous(memSetAllocFromTop(1)) {}
    ~FromTop() { memSetAllocFromTop(previous); }
    // The mode that memSetAllocFromTop reported as replaced, handed back by the destructor.
    int previous;
};

} // namespace

// Pins the layout the other tests calculate with: a 48-byte header before each data area, and a
// sentinel that is a bare header in the last 48 bytes of the arena.
TEST(MemoryFormat, OneFreeBlockAndTheEndSentinel)
{
    TestArena arena(4096);
    std::vector<MemBlockView> blocks = heapBlocks(TestArena::kHeap);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(reinterpret_cast<const char*>(blocks[0].address), arena.base());
    EXPECT_TRUE(blocks[0].isFree());
    // Two headers of 48 bytes come off the arena, so 4096 leaves 4000 bytes of data.
    EXPECT_EQ(blocks[0].size(), 4096u - 96);
    EXPECT_EQ(blocks[0].group(), kMemGroupFree);
    EXPECT_EQ(blocks[0].heap(), unsigned(TestArena::kHeap));
    EXPECT_EQ(blocks[0].header.previous, nullptr);

    EXPECT_EQ(reinterpret_cast<const char*>(blocks[1].address), arena.base() + 4096 - 48);
    // The sentinel counts as used although its size is 0, so a free block in front of it has no
    // free neighbour there to merge with.
    EXPECT_FALSE(blocks[1].isFree());
    EXPECT_EQ(blocks[1].size(), 0u);
    EXPECT_EQ(blocks[1].group(), kMemGroupEnd);
    EXPECT_EQ(blocks[1].header.next, nullptr);

    HeapDescriptor d = memHeapDescriptor(TestArena::kHeap);
    EXPECT_EQ(d.firstHeader, blocks[0].address);
    EXPECT_EQ(d.lastHeader, blocks[1].address);
    EXPECT_EQ(d.freeListHead, blocks[0].address);
    EXPECT_EQ(d.heapId, unsigned(TestArena::kHeap));
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
}

TEST(MemoryFormat, StartUpHeapsAreFormattedAtTheirSizes)
{
    for (int heap : {0, 1}) {
        HeapDescriptor d = memHeapDescriptor(heap);
        ASSERT_NE(d.firstHeader, nullptr) << heap;
        // lastHeader points at the start of the sentinel, so its own 48 bytes are added to reach
        // the arena's end.
        const size_t bytes = reinterpret_cast<const char*>(d.lastHeader) + 48 - reinterpret_cast<const char*>(d.firstHeader);
        EXPECT_EQ(bytes, heap == 0 ? kHeap0ArenaBytes : kHeap1ArenaBytes);
        EXPECT_EQ(memCheckHeap(heap), nullptr);
    }
    // Heap 2 is not formatted at start-up, and a heap in that state reads back with a null first
    // header.
    EXPECT_EQ(memHeapDescriptor(2).firstHeader, nullptr);
}

// The first block of a fresh heap: where the data lands and how much the block reserves.
struct SizeCase {
    size_t size;
    size_t alignment;
    uint64_t blockSize;   // the block's data area, slack included
    uint64_t dataOffset;  // from the header
};

class MemorySizes : public ::testing::TestWithParam<SizeCase> {};

// The expected block size is the request rounded up to 4 plus slack of alignment minus 4. For 10
// bytes at 16 that is 12 + 12 = 24. The data starts at the first aligned address past the 48-byte
// header, so alignment 32 moves it from offset 48 to 64.
TEST_P(MemorySizes, FirstBlockOfAFreshHeap)
{
    const SizeCase c = GetParam();
    TestArena arena;
    void* data = arena.alloc(c.size, c.alignment);
    ASSERT_NE(data, nullptr);
    MemBlockView view = memBlockView(data);
    EXPECT_EQ(reinterpret_cast<const char*>(view.address), arena.base());
    EXPECT_EQ(view.size(), c.blockSize);
    EXPECT_FALSE(view.isFree());
    EXPECT_EQ(arena.offsetOf(data), c.dataOffset);
    // Mirrors the allocator's rounding of the alignment: 0 becomes 4, and 6 becomes (6 + 3) / 4 *
    // 4 = 8.
    const size_t alignment = c.alignment < 4 ? 4 : (c.alignment + 3) / 4 * 4;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignment, 0u);
    // The rest of the arena follows as one free block.
    EXPECT_EQ(reinterpret_cast<const char*>(view.header.next), arena.base() + 48 + c.blockSize);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);

    // Writes the whole requested range before the release, so a block that reserved too little
    // would damage the next header and show up in the checks below.
    std::memset(data, 0x5A, c.size);
    memFree(data);
    std::vector<MemBlockView> blocks = heapBlocks(TestArena::kHeap);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].size(), arena.bytes() - 96);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
}

// The arena base is page aligned, so the header is too; data offsets follow from that.
INSTANTIATE_TEST_SUITE_P(Cases, MemorySizes,
                         ::testing::Values(SizeCase{1, 4, 4, 48},      // right after the header
                                           SizeCase{4, 4, 4, 48},
                                           SizeCase{5, 4, 8, 48},
                                           SizeCase{1, 0, 4, 48},      // below 4 counts as 4
                                           SizeCase{1, 8, 8, 48},
                                           SizeCase{10, 16, 24, 48},
                                           SizeCase{1, 32, 32, 64},
                                           SizeCase{100, 64, 160, 64},
                                           SizeCase{100, 128, 224, 128}, // 100 + 124 of slack
                                           SizeCase{3, 6, 8, 48},      // 6 rounds up to 8
                                           SizeCase{100000, 16, 100012, 48}));

// Later blocks start at addresses that are only multiples of 4, so the gap between header and data
// varies. memBlockView and memFree must still get from the data pointer back to the header.
// Alignments 12 and 20 show that powers of two are not required.
TEST(MemoryAlloc, AlignedBlocksPastTheFirstAreAlignedAndFoundAgain)
{
    TestArena arena;
    std::vector<void*> blocks;
    for (size_t alignment : {4, 8, 12, 16, 20, 32, 64, 128}) {
        for (size_t size : {1, 3, 17, 100}) {
            void* data = arena.alloc(size, alignment);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignment, 0u) << size << " @" << alignment;
            MemBlockView view = memBlockView(data);
            EXPECT_GE(view.size(), size);
            // The requested bytes must end inside the block's data area even after the start was
            // moved up for alignment.
            EXPECT_LE(static_cast<const char*>(data) + size, reinterpret_cast<const char*>(view.address) + 48 + view.size());
            blocks.push_back(data);
        }
    }
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    for (void* data : blocks)
        memFree(data);
    EXPECT_EQ(heapBlocks(TestArena::kHeap).size(), 2u);
}

// A free block of need + 48 bytes is taken whole; one of need + 52 is split.
struct FitCase {
    // Decides the outcome: a remainder needs 48 bytes for its header and at least 4 for data, so
    // 48 spare bytes are not enough and 52 are.
    uint64_t spare;          // free block size minus need
    bool split;
};

class MemoryFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(MemoryFit, WholeOrSplit)
{
    const FitCase c = GetParam();
    const uint64_t need = 64;
    TestArena arena;
    // With the default alignment of 4 there is no slack, so the hole is exactly need + spare
    // bytes, for example 64 + 52 = 116.
    void* hole = arena.alloc(need + c.spare);
    // Stays in use between the hole and the rest of the arena. Without it the freed hole would
    // merge with the tail and the fit could not be observed.
    void* guard = arena.alloc(4);
    memFree(hole);

    void* data = arena.alloc(need);
    ASSERT_EQ(data, hole);  // the smaller free block wins over the rest of the arena
    MemBlockView view = memBlockView(data);
    if (c.split) {
        EXPECT_EQ(view.size(), need);
        MemBlockView rest = heapBlocks(TestArena::kHeap)[1];
        EXPECT_TRUE(rest.isFree());
        // The new header is paid for out of the spare bytes: 52 spare leaves a free block of 4,
        // and 200 leaves 152.
        EXPECT_EQ(rest.size(), c.spare - 48);
    } else {
        EXPECT_EQ(view.size(), need + c.spare);
        EXPECT_EQ(view.header.next, memBlockView(guard).address);
    }
    // The arena's tail is one entry in both cases, and a split adds the remainder as a second.
    EXPECT_EQ(freeList(TestArena::kHeap).size(), c.split ? 2u : 1u);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryFit,
                         ::testing::Values(FitCase{0, false}, FitCase{44, false}, FitCase{48, false},
                                           FitCase{52, true}, FitCase{200, true}));

// The parameter is the order in which indices 0, 1 and 2 are freed. In {0, 2, 1} the last release
// joins free blocks on both sides at once, while {0, 1, 2} grows a block upwards and {2, 1, 0}
// downwards.
class MemoryMerge : public ::testing::TestWithParam<std::vector<int>> {};

// Three adjacent used blocks between two used guards, freed in every order, leave one free
// block spanning all three headers and data areas.
TEST_P(MemoryMerge, ThreeNeighboursBecomeOneBlock)
{
    TestArena arena;
    void* low = arena.alloc(8);
    void* blocks[3] = {arena.alloc(40), arena.alloc(100), arena.alloc(12)};
    void* high = arena.alloc(8);
    for (int index : GetParam()) {
        memFree(blocks[index]);
        // Checked after each release, so a fault in a half-merged state is not hidden by the final
        // merge.
        EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    }
    std::vector<MemBlockView> chain = heapBlocks(TestArena::kHeap);
    ASSERT_EQ(chain.size(), 5u);  // low, merged, high, rest, sentinel
    EXPECT_EQ(chain[0].address, memBlockView(low).address);
    EXPECT_TRUE(chain[1].isFree());
    // The headers of the second and third block become data of the first: 40 + 100 + 12 + 96 =
    // 248.
    EXPECT_EQ(chain[1].size(), 40u + 100 + 12 + 2 * 48);
    EXPECT_EQ(chain[2].address, memBlockView(high).address);
    std::vector<MemBlockView> entries = freeList(TestArena::kHeap);
    ASSERT_EQ(entries.size(), 2u);
    // At 248 bytes the merged block is smaller than the rest of the arena, so it comes first in
    // the ascending list.
    EXPECT_EQ(entries[0].address, chain[1].address);
}

INSTANTIATE_TEST_SUITE_P(Orders, MemoryMerge,
                         ::testing::Values(std::vector<int>{0, 2, 1}, std::vector<int>{0, 1, 2},
                                           std::vector<int>{2, 1, 0}, std::vector<int>{1, 0, 2},
                                           std::vector<int>{1, 2, 0}));

// Order matters because the allocator takes a fitting block from the front of this list, which
// makes the smallest one that fits win. MemoryFit relies on that.
TEST(MemoryFreeList, StaysInAscendingSizeOrder)
{
    TestArena arena;
    std::vector<void*> keep;
    std::vector<void*> holes;
    for (size_t size : {300, 20, 5000, 20, 64, 9000, 4}) {
        holes.push_back(arena.alloc(size));
        // These small blocks stay in use so that neighbouring holes do not merge and each hole
        // keeps its size.
        keep.push_back(arena.alloc(4));
    }
    for (void* hole : holes)
        memFree(hole);
    std::vector<MemBlockView> entries = freeList(TestArena::kHeap);
    // Seven holes and the tail of the arena. The sizes run 4, 20, 20, 64, 300, 5000, 9000 and then
    // the tail, so the two equal ones sit at indices 1 and 2.
    ASSERT_EQ(entries.size(), holes.size() + 1);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1].size(), entries[i].size());
    // Equal sizes: the one freed last was inserted before the other.
    EXPECT_EQ(entries[1].address, memBlockView(holes[3]).address);
    EXPECT_EQ(entries[2].address, memBlockView(holes[1]).address);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
}

// In this mode a split hands out the upper end of the free block and leaves the remainder below,
// so the free block keeps its header at the arena base.
TEST(MemoryFromTop, AllocationsDescendFromTheArenaEnd)
{
    TestArena arena;
    FromTop fromTop;
    void* first = arena.alloc(100, 16);
    void* second = arena.alloc(24);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_LT(second, first);
    MemBlockView a = memBlockView(first);
    MemBlockView b = memBlockView(second);
    // The first ends where the arena's free block ended; the second lies directly below.
    EXPECT_EQ(reinterpret_cast<const char*>(a.address) + 48 + a.size(), arena.base() + arena.bytes() - 48);
    EXPECT_EQ(reinterpret_cast<const char*>(b.address) + 48 + b.size(), reinterpret_cast<const char*>(a.address));
    // 100 bytes at alignment 16 take 12 bytes of slack, while the 24 bytes at alignment 4 below
    // take none.
    EXPECT_EQ(a.size(), 112u);
    EXPECT_EQ(b.size(), 24u);
    std::vector<MemBlockView> chain = heapBlocks(TestArena::kHeap);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_TRUE(chain[0].isFree());
    EXPECT_EQ(chain[0].size(), arena.bytes() - 96 - 2 * 48 - 112 - 24);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
}

// Two equal holes tell the modes apart: list order would give the one at the head, a, while
// allocate-from-top goes by address and must give b.
TEST(MemoryFromTop, TakesTheHighestBlockThatFitsAndModeIsRestored)
{
    TestArena arena;
    void* a = arena.alloc(200);
    void* guard1 = arena.alloc(4);
    void* b = arena.alloc(200);
    void* guard2 = arena.alloc(4);
    // Takes the tail whole. The four blocks use 408 bytes of data and four headers, and asking for
    // 48 less than what remains leaves too little for a split, so only a and b can be free later.
    void* rest = arena.alloc(arena.bytes() - 96 - 4 * 48 - 408 - 48);  // leaves no tail
    ASSERT_NE(rest, nullptr);
    memFree(b);
    memFree(a);
    std::vector<MemBlockView> entries = freeList(TestArena::kHeap);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].address, memBlockView(a).address);  // freed last, so nearest the head
    {
        FromTop fromTop;
        EXPECT_EQ(memSetAllocFromTop(1), 1);
        void* taken = arena.alloc(200);
        EXPECT_EQ(taken, b);  // the higher of two equal holes
        // With b taken the largest free block is a with 200 bytes, so 204 cannot be served.
        EXPECT_EQ(arena.alloc(204), nullptr);
        memFree(taken);
    }
    EXPECT_EQ(memSetAllocFromTop(0), 0);
    EXPECT_EQ(arena.alloc(200), b);  // freed last again, so first on the list
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    (void)guard1;
    (void)guard2;
}

TEST(MemoryHeaps, DefaultHeapIsZeroOnEveryThread)
{
    // kHeapThreadDefault is resolved for the calling thread, so a thread that has set nothing up
    // must still end in heap 0.
    void* here = memAlloc(32, kHeapThreadDefault, 16, 0);
    void* there = nullptr;
    std::thread worker([&] { there = memAlloc(32, kHeapThreadDefault, 16, 0); });
    worker.join();
    ASSERT_NE(here, nullptr);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(memBlockView(here).heap(), 0u);
    EXPECT_EQ(memBlockView(there).heap(), 0u);
    memFree(here);
    memFree(there);

    void* archive = memAlloc(32, 1, 16, 0);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(memBlockView(archive).heap(), 1u);
    memFree(archive);
}

// Covers bad sizes, alignments and heap ids. Each must give null and leave the heap as it was,
// which the check for two blocks afterwards confirms.
TEST(MemoryHeaps, RequestsThatCannotBeServedReturnNull)
{
    TestArena arena(1 << 16);
    const size_t kHuge = SIZE_MAX;
    struct {
        size_t size;
        int heap;
        size_t alignment;
    } cases[] = {
        {0, TestArena::kHeap, 4},                 // size 0
        {kHuge, TestArena::kHeap, 4},             // the size would wrap when rounded
        {kHuge - 2, TestArena::kHeap, 128},       // so would the size plus slack
        {kHuge / 2, TestArena::kHeap, 4},
        {size_t(1) << 41, 0, 16},                 // beyond any arena
        {1 << 16, TestArena::kHeap, 4},           // larger than this arena
        {16, TestArena::kHeap, size_t(1) << 40},  // alignment too large to record
        {16, 30, 4},                              // heap never formatted
        {16, -1, 4},
        {16, 33, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memAlloc(c.size, c.heap, c.alignment, 0), nullptr) << c.size << " heap " << c.heap;
    EXPECT_EQ(memAlloc(kHuge, kHeapThreadDefault, 16, 0), nullptr);
    EXPECT_EQ(memNew(kHuge), nullptr);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    EXPECT_EQ(heapBlocks(TestArena::kHeap).size(), 2u);
    // The largest request that fits still succeeds.
    void* all = arena.alloc((1 << 16) - 96);
    // 65536 - 96 = 65440 bytes is the whole data area of the single free block.
    EXPECT_NE(all, nullptr);
    memFree(all);
}

TEST(MemoryHeaps, FreeingNullDoesNothing)
{
    TestArena arena;
    memFree(nullptr);
    memDelete(nullptr);
    EXPECT_EQ(heapBlocks(TestArena::kHeap).size(), 2u);
}

// EXPECT_DEATH runs its block in a child process, so the stop and the half-used arena do not touch
// this process. The guard keeps the freed block apart from the tail, so its header still describes
// a block of its own.
TEST(MemoryHeapsDeathTest, FreeingTwiceStopsTheProgram)
{
    EXPECT_DEATH(
        {
            TestArena arena;
            void* data = arena.alloc(32);
            void* guard = arena.alloc(32);
            (void)guard;
            memFree(data);
            memFree(data);
        },
        "already free");
}

// The group is a setting read at allocation time, while the flags come with each call. 509 is the
// highest group seen here: after it, setting 510 or 600 still reads back as 509.
TEST(MemoryTags, GroupAndFlagsAreStamped)
{
    TestArena arena;
    const unsigned saved = memGetGroup();
    struct {
        unsigned setGroup;
        unsigned flags;
        unsigned expectGroup;
    } cases[] = {{0, 0, 0}, {7, 1, 7}, {509, 2, 509}, {510, 3, 509}, {600, 0, 509}};
    for (const auto& c : cases) {
        memSetGroup(c.setGroup);
        EXPECT_EQ(memGetGroup(), c.expectGroup);
        void* data = arena.alloc(16, 4, c.flags);
        MemBlockView view = memBlockView(data);
        EXPECT_EQ(view.group(), c.expectGroup);
        EXPECT_EQ(view.flags(), c.flags);
        EXPECT_EQ(view.heap(), unsigned(TestArena::kHeap));
        memFree(data);
        // A free block keeps the heap id and flags, with the free group.
        MemBlockView freed = heapBlocks(TestArena::kHeap)[0];
        // The freed block merged with the tail, so entry 0 is the arena's whole free block, whose
        // header sits where the allocation's was.
        EXPECT_EQ(freed.group(), kMemGroupFree);
        EXPECT_EQ(freed.heap(), unsigned(TestArena::kHeap));
    }
    memSetGroup(saved);
}

// Fresh memory may happen to be zero, so the range is first filled with 0xCD and released. Only
// clearing done by the flagged allocation can then pass.
TEST(MemoryTags, FlagZeroFillsTheData)
{
    TestArena arena;
    const size_t sizes[] = {1, 13, 256, 70000};
    for (size_t size : sizes) {
        void* dirty = arena.alloc(size, 16);
        std::memset(dirty, 0xCD, size);
        memFree(dirty);
        auto* clean = static_cast<unsigned char*>(arena.alloc(size, 16, kMemFlagZero));
        ASSERT_EQ(clean, dirty);  // the same bytes come back
        for (size_t i = 0; i < size; ++i)
            ASSERT_EQ(clean[i], 0) << "byte " << i << " of " << size;
        memFree(clean);
    }
    auto* tagged = static_cast<unsigned char*>(memNewTagged(300));
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(memBlockView(tagged).flags(), 1u);
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(tagged[i], 0);
    memDelete(tagged);
}

// Sizes 1, 8, 15 and so on up to 197 leave block ends at many offsets, so the alignment cannot
// come from the sizes alone.
TEST(MemoryTags, GeneralPathsAreSixteenByteAligned)
{
    std::vector<void*> blocks;
    for (size_t size = 1; size < 200; size += 7) {
        void* data = memNew(size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
        EXPECT_EQ(memBlockView(data).flags(), 0u);
        blocks.push_back(data);
    }
    EXPECT_EQ(memNew(0), nullptr);
    for (void* data : blocks)
        memDelete(data);
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

// Random scripts with allocate-from-top switched on and off: the structure stays sound and
// every block keeps its contents.
TEST(MemoryScripts, RandomAllocFreeKeepsTheHeapSound)
{
    // The fixed seed makes a failing step repeatable.
    TestArena arena(8 << 20);
    std::mt19937 random(1234);
    struct Live {
        unsigned char* data;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step) {
        // Every third stretch of 1500 steps allocates from the top, for example steps 3000 to
        // 4499, so blocks placed in one mode are also released in the other.
        if (step % 1500 == 0)
            memSetAllocFromTop((step / 1500) % 3 == 2);
        // Below 50 live blocks it always allocates; above that it does so 55 times in 100, which
        // lets the heap fill slowly until the cap of 3000.
        if (live.size() < 50 || (random() % 100 < 55 && live.size() < 3000)) {
            size_t size = random() % 100 < 90 ? 1 + random() % 600 : 1 + random() % 40000;
            size_t alignment = size_t(4) << (random() % 6);
            auto* data = static_cast<unsigned char*>(arena.alloc(size, alignment));
            // A full or fragmented arena may refuse a request, which is a valid outcome here.
            if (!data)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(data) % alignment, 0u);
            unsigned char fill = static_cast<unsigned char>(random());
            std::memset(data, fill, size);
            live.push_back({data, size, fill});
        } else {
            size_t index = random() % live.size();
            Live block = live[index];
            // Moves the last entry into the gap, which is cheap and safe because the order of live
            // blocks does not matter.
            live[index] = live.back();
            live.pop_back();
            // The first and last byte are the ones a neighbour's header or data would overwrite
            // first.
            ASSERT_EQ(block.data[0], block.fill);
            ASSERT_EQ(block.data[block.size - 1], block.fill);
            memFree(block.data);
        }
        if (step % 500 == 0) {
            ASSERT_EQ(memCheckHeap(TestArena::kHeap), nullptr) << "step " << step;
        }
    }
    memSetAllocFromTop(0);
    for (const Live& block : live)
        memFree(block.data);
    ASSERT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    EXPECT_EQ(heapBlocks(TestArena::kHeap).size(), 2u);
}

// Two threads share heap 9 and two share heap 0, so each heap's lock is contended while both heaps
// are in use together.
TEST(MemoryThreads, FourThreadsAllocateAtOnce)
{
    TestArena arena(32 << 20);
    std::atomic<int> corrupt{0};
    std::atomic<bool> go{false};
    auto body = [&](unsigned seed, bool privateHeap) {
        std::mt19937 random(seed);
        std::vector<std::pair<unsigned char*, size_t>> live;
        // Holds the threads until all four exist, so that their loops overlap.
        while (!go.load())
            std::this_thread::yield();
        for (int step = 0; step < 20000; ++step) {
            if (live.size() < 200 && (live.empty() || random() % 2)) {
                size_t size = 1 + random() % (random() % 20 == 0 ? 20000 : 300);
                auto* data = static_cast<unsigned char*>(privateHeap ? arena.alloc(size, 16) : memNew(size));
                if (!data)
                    continue;
                // Seeds 100 to 103 fit in a byte and differ per thread, so a block handed to two
                // threads shows a foreign value.
                std::memset(data, static_cast<int>(seed), size);
                live.emplace_back(data, size);
            } else {
                size_t index = random() % live.size();
                auto [data, size] = live[index];
                live[index] = live.back();
                live.pop_back();
                // Samples every 61st byte, starting at 0, to keep the loop fast on large blocks.
                // Mismatches go into an atomic counter that the main thread checks after the join.
                for (size_t i = 0; i < size; i += 61)
                    if (data[i] != static_cast<unsigned char>(seed))
                        ++corrupt;
                memFree(data);
            }
        }
        for (auto [data, size] : live)
            memFree(data);
    };
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < 4; ++i)
        threads.emplace_back(body, 100 + i, i % 2 == 0);
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(memCheckHeap(0), nullptr);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    EXPECT_EQ(heapBlocks(TestArena::kHeap).size(), 2u);
}

// An arena in pages nothing has touched, formatted as the test heap, unmapped at the end.
class UntouchedArena {
public:
    static constexpr size_t kBytes = size_t(64) << 20;

    UntouchedArena()
    {
        // Anonymous pages become resident on first access, which is what the test observes.
        // MAP_NORESERVE avoids reserving swap for 64 MiB that stays mostly untouched.
        void* address = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        base_ = address == MAP_FAILED ? nullptr : static_cast<char*>(address);
        // A failed mapping leaves base() null and the heap unformatted, so a test must check
        // base() before it allocates.
        if (!base_)
            return;
        // Pages of their own size, so that a write makes exactly its page resident.
        madvise(base_, kBytes, MADV_NOHUGEPAGE);
        memFormatHeap(TestArena::kHeap, base_, base_ + kBytes);
    }
    ~UntouchedArena()
    {
        if (!base_)
            return;
#if defined(TUMBALO_ASAN_BUILD)
        // The allocator marked the headers unaddressable; a later mapping may reuse the range.
        ASAN_UNPOISON_MEMORY_REGION(base_, kBytes);
#endif
        munmap(base_, kBytes);
    }
    UntouchedArena(const UntouchedArena&) = delete;
    UntouchedArena& operator=(const UntouchedArena&) = delete;

    char* base() const { return base_; }

    // Whether every page that [from, from + bytes) touches is resident.
    static bool resident(const char* from, size_t bytes)
    {
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t start = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(from) + bytes;
        // One state byte per page, rounded up. With 4096-byte pages, 4096 bytes from offset 100
        // give start 0 and end 4196, so two pages are asked about.
        std::vector<unsigned char> pages((end - start + page - 1) / page);
        if (mincore(reinterpret_cast<void*>(start), end - start, pages.data()) != 0)
            return false;
        // mincore reports residency in the lowest bit; the other bits carry no meaning here.
        for (unsigned char state : pages)
            if (!(state & 1))
                return false;
        return true;
    }

private:
    char* base_ = nullptr;
};

// The first write to a page nothing has touched stops the writing thread in the kernel. Were
// that the allocator writing a new free header while it holds the heap's lock, every thread
// that needs the lock would wait with it: by the time a split reaches a page, the page must
// already be resident, while the arena far above the splits is left alone.
TEST(MemoryArenaPages, SplitsFindTheirPagesResidentAndTheArenaAboveIsLeftAlone)
{
    UntouchedArena arena;
    ASSERT_NE(arena.base(), nullptr);
    constexpr size_t kAhead = size_t(3) << 20;  // what the next few splits can reach

    // The remainder of each split is the new top free block, right after the block handed out.
    std::vector<void*> blocks;
    // The sizes mix steps of 100 KiB with steps of up to 4 MiB, so the top moves by small and
    // large distances, about 15 MiB in total.
    for (size_t size : {size_t(100) << 10, size_t(1) << 20, size_t(2) << 20, size_t(4) << 20, size_t(3) << 20,
                        size_t(1) << 20, size_t(4) << 20}) {
        SCOPED_TRACE(size);
        char* data = static_cast<char*>(memAlloc(size, TestArena::kHeap, 4, 0));
        ASSERT_NE(data, nullptr);
        blocks.push_back(data);
        // data + size is where the next free header lies, and the 3 MiB from there must be
        // resident before another split writes into them.
        EXPECT_TRUE(UntouchedArena::resident(data + size, kAhead));
    }
    const char* top = static_cast<const char*>(blocks.back()) + (size_t(4) << 20);
    // Makes sure that the probe 24 MiB above the top still lies inside the mapping.
    ASSERT_LT(top + (size_t(32) << 20), arena.base() + UntouchedArena::kBytes);
    EXPECT_FALSE(UntouchedArena::resident(top + (size_t(24) << 20), 4096));
    EXPECT_FALSE(UntouchedArena::resident(arena.base() + UntouchedArena::kBytes - (size_t(8) << 20), 4096));

    for (void* block : blocks)
        memFree(block);
    EXPECT_EQ(memCheckHeap(TestArena::kHeap), nullptr);
    EXPECT_EQ(heapBlocks(TestArena::kHeap).size(), 2u);
}

#if defined(TUMBALO_ASAN_BUILD)
// Sanitizer builds mark everything around a block's requested bytes as unaddressable.
TEST(MemorySanitizerDeathTest, OverrunsAndUsesAfterReleaseAreReported)
{
    // The volatile pointers keep the compiler from dropping the stores as dead. The expected text
    // is the report for memory marked by hand, since these blocks do not come from the sanitizer's
    // own heap.
    EXPECT_DEATH(
        {
            char* volatile bytes = new char[10];
            bytes[12] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            int* volatile number = new int(3);
            delete number;
            *number = 4;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            char* volatile bytes = static_cast<char*>(memAlloc(20, 0, 16, 0));
            bytes[-1] = 1;  // the offset word in front of the data
        },
        "use-after-poison");
}
#endif

} // namespace memory_test
