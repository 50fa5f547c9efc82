// Field objects and the short-lived work items of a field come from pools each field makes
// when it is set up: whole computer matches must play exactly as they do with all of them on
// the heap, and none may come from the heap during a match.

#include "ComputerMatchConfig.h"
#include "match/HeadlessMatch.h"
#include "rules/NubiObjPool.h"

#include <gtest/gtest.h>

namespace pooled_field_match_test {

using Nubi::HeadlessMatch;

TEST(PooledFieldMatch, PlaysFrameForFrameAsOnTheHeapWithNoObjectOnTheHeap)
{
    const struct {
        int rule, players;
        uint32_t seed;
        int level;
    } cases[] = {{1, 2, 31337, 9}, {0, 2, 2024, 7}, {1, 4, 77, 5}, {0, 3, 5150, 8}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << k.rule << ", " << k.players << " players, seed " << k.seed);
        const HeadlessMatch::Config config = computerMatchConfig(k.rule, k.players, k.seed, k.level);
        const uint64_t missesBefore = Nubi::Obj::NubiObjPool::misses();
        const HeadlessMatch::Result pooled = HeadlessMatch::run(config, true);
        const uint64_t pooledMisses = Nubi::Obj::NubiObjPool::misses() - missesBefore;
        HeadlessMatch::Result heap;
        {
            PoolSlotsOverride none(0);
            heap = HeadlessMatch::run(config, true);
        }
        const uint64_t heapMisses = Nubi::Obj::NubiObjPool::misses() - missesBefore - pooledMisses;
        EXPECT_TRUE(pooled.finished) << HeadlessMatch::describe(pooled);
        EXPECT_GE(pooled.games, 2);
        EXPECT_EQ(pooled.frames, heap.frames);
        EXPECT_EQ(pooled.frameHashes, heap.frameHashes);
        EXPECT_EQ(pooled.hash, heap.hash);
        // Every object and item of the heap run missed the pools (pieces lock and chains
        // show in every game); none of the pooled run did, and its ticks allocated nothing.
        EXPECT_GT(heapMisses, 0u);
        EXPECT_EQ(pooledMisses, 0u);
        EXPECT_GT(heap.tickAllocations, 0u);
        EXPECT_EQ(pooled.tickAllocations, 0u);
    }
}

TEST(PooledFieldMatch, PoolHandsOutEverySlotOnceAndTakesThemBack)
{
    using Nubi::Obj::NubiObjPool;
    NubiObjPool pool;
    pool.reserve(3);
    ASSERT_EQ(pool.capacity(), 3);
    pool.reserve(9);
    EXPECT_EQ(pool.capacity(), 3) << "a pool is sized once";
    void* a = pool.take(NubiObjPool::kObjectBytes);
    void* b = pool.take(16);
    void* c = pool.take(100);
    EXPECT_EQ(pool.take(16), nullptr) << "no slot left";
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_EQ(pool.inUse(), 3);
    pool.give(b);
    EXPECT_EQ(pool.take(NubiObjPool::kObjectBytes + 1), nullptr) << "too large for a slot";
    EXPECT_EQ(pool.take(8), b);
    pool.give(a);
    pool.give(b);
    pool.give(c);
    EXPECT_EQ(pool.inUse(), 0);
}

} // namespace pooled_field_match_test
