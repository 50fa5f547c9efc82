// Texture memory: first-fit blocks at 128-byte boundaries, shared keyed blocks, merging.
#include "graphic/VramAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vram_allocator_test {

namespace {

class VramAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override { vramInit(); }
    void TearDown() override { vramTerm(); }
    static uintptr_t address(const VramBlock* block) { return reinterpret_cast<uintptr_t>(block->start); }
};

TEST_F(VramAllocatorTest, HeapsStartAsOneFreeBlockEach)
{
    for (int id = 0; id < kVramHeapCount; ++id) {
        const VramAllocator& heap = vramHeaps[id];
        ASSERT_TRUE(heap.initialised);
        EXPECT_EQ(heap.poolSize, kVramHeapSizes[id]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.pool) % 16, 0u);
        ASSERT_EQ(heap.blockCount(), 1);
        EXPECT_FALSE(heap.head.next->inUse());
        EXPECT_EQ(heap.head.next->heapId(), id);
        EXPECT_EQ(heap.head.next->size, kVramHeapSizes[id]);
    }
    EXPECT_EQ(vramNodePool.taken, 3u);
    // A second start-up rebuilds everything from scratch.
    vramHeaps[1].allocate(1000, 0);
    vramInit();
    EXPECT_EQ(vramNodePool.taken, 3u);
    EXPECT_EQ(vramHeaps[1].blockCount(), 1);
}

TEST_F(VramAllocatorTest, BlocksAreAlignedAndCounted)
{
    VramAllocator& heap = vramHeaps[2];
    VramBlock* a = heap.allocate(100, 0);
    VramBlock* b = heap.allocate(300, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(address(a) % kVramAlignment, 0u);
    EXPECT_EQ(address(b) % kVramAlignment, 0u);
    EXPECT_GE(address(b), address(a) + 100);
    EXPECT_EQ(a->refCount(), 1u);
    EXPECT_TRUE(a->handedOut());
    EXPECT_FALSE(a->keyed());
    EXPECT_EQ(a->heapId(), 2);
    // Unkeyed blocks are never shared.
    EXPECT_NE(heap.allocate(100, 0), a);
    EXPECT_EQ(heap.allocate(kVramHeapSizes[2], 0), nullptr);
}

TEST_F(VramAllocatorTest, KeyedBlocksOfTheSameKeyAndSizeAreShared)
{
    VramAllocator& heap = vramHeaps[0];
    VramBlock* first = heap.allocate(4096, 0x1234);
    VramBlock* second = heap.allocate(4096, 0x1234);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount(), 2u);
    EXPECT_TRUE(first->keyed());
    EXPECT_NE(heap.allocate(2048, 0x1234), first);
    EXPECT_NE(heap.allocate(4096, 0x1235), first);

    EXPECT_TRUE(heap.release(first));
    EXPECT_TRUE(first->inUse());
    EXPECT_TRUE(heap.release(first));
    EXPECT_FALSE(first->inUse());
    EXPECT_FALSE(heap.release(first));
    EXPECT_FALSE(heap.release(nullptr));
}

TEST_F(VramAllocatorTest, FreeingBetweenTwoFreeBlocksMergesAllThree)
{
    VramAllocator& heap = vramHeaps[1];
    VramBlock* a = heap.allocate(128, 0);
    VramBlock* b = heap.allocate(128, 0);
    VramBlock* c = heap.allocate(128, 0);
    VramBlock* d = heap.allocate(128, 0);
    ASSERT_TRUE(a && b && c && d);
    uint8_t* const aStart = a->start;
    uint8_t* const dStart = d->start;
    const int blocks = heap.blockCount();
    heap.release(a);
    heap.release(c);
    // a may join the free alignment gap in front of it; c stays on its own.
    EXPECT_LE(heap.blockCount(), blocks);
    const int before = heap.blockCount();
    const uint32_t taken = vramNodePool.taken;
    heap.release(b);
    EXPECT_EQ(heap.blockCount(), before - 2);
    EXPECT_EQ(vramNodePool.taken, taken - 2);
    // b's record now spans a, b and c (and the gap before a).
    EXPECT_LE(b->start, aStart);
    EXPECT_EQ(b->start + b->size, dStart);
    EXPECT_FALSE(b->inUse());
    // The merged space is found first again.
    EXPECT_EQ(heap.allocate(384, 0)->start, aStart);
}

TEST_F(VramAllocatorTest, AnUnalignedFreeBlockGetsAGapBlockInFront)
{
    VramAllocator& heap = vramHeaps[1];
    VramBlock* small = heap.allocate(40, 0);
    VramBlock* big = heap.allocate(1000, 0);
    heap.release(small);
    // The 128 bytes behind `small` now sit before `big`: a 100-byte request after an
    // allocation of 40 fits only with a gap block in front.
    VramBlock* odd = heap.allocate(40, 0);
    ASSERT_EQ(odd, small);
    VramBlock* afterGap = heap.allocate(60, 0);
    ASSERT_NE(afterGap, nullptr);
    EXPECT_EQ(address(afterGap) % kVramAlignment, 0u);
    EXPECT_GT(address(afterGap), address(big));
    (void)big;
    heap.releaseUnreferenced();
    EXPECT_EQ(heap.blockCount(), 1);
    EXPECT_EQ(heap.head.next->size, kVramHeapSizes[1]);
}

TEST_F(VramAllocatorTest, RunningOutOfRecordsReturnsNone)
{
    VramAllocator& heap = vramHeaps[0];
    std::vector<VramBlock*> blocks;
    for (;;) {
        VramBlock* block = heap.allocate(128, 0);
        if (!block) break;
        blocks.push_back(block);
        ASSERT_LT(blocks.size(), size_t(kVramRecordCount));
    }
    EXPECT_EQ(vramNodePool.available(), 0u);
    // The heap is intact: every block can be given back and the heap merges to one.
    for (VramBlock* block : blocks) EXPECT_TRUE(heap.release(block));
    EXPECT_EQ(heap.blockCount(), 1);
    EXPECT_NE(heap.allocate(128, 0), nullptr);
}

} // namespace

} // namespace vram_allocator_test
