// A match tick allocates nothing: whole computer matches of both rule families, chains,
// attacks, offsets and garbage included, take no block of the game's heap and make no call to
// the C library's allocator inside their ticks. This program counts every global operator new
// (which here takes its memory from malloc) and every C library allocation of its threads.

#include "ComputerMatchConfig.h"
#include "match/HeadlessMatch.h"
#include "support/CountingMalloc.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using Nubi::HeadlessMatch;

namespace {

uint64_t threadLibcAllocations()
{
#if TUMBALO_COUNTING_MALLOC
    return static_cast<uint64_t>(t_libcAllocations);
#else
    return 0;
#endif
}

HeadlessMatch::Config countedMatch(int rule, int players, uint32_t seed, int level)
{
    HeadlessMatch::Config c = computerMatchConfig(rule, players, seed, level);
    c.libcAllocationCount = &threadLibcAllocations;
    return c;
}

} // namespace

TEST(MatchTickAllocation, TheCountersSeeTheCLibraryAndTheCxxHeap)
{
#if !TUMBALO_COUNTING_MALLOC
    GTEST_SKIP() << "a sanitizer build keeps its own malloc";
#else
    // Through a volatile pointer, so that the compiler cannot drop a malloc and free pair.
    void* (*volatile allocate)(size_t) = &std::malloc;
    const long before = t_libcAllocations;
    void* a = allocate(24);
    void* b = std::calloc(3, 8);
    b = std::realloc(b, 64);
    char* copy = strdup("tick");  // the C library's own call of malloc
    EXPECT_EQ(t_libcAllocations - before, 4);
    std::free(copy);
    std::free(b);
    std::free(a);
    void* (*volatile allocateObject)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new);
    const long news = g_allocations.load();
    const long libc = t_libcAllocations;
    ::operator delete(allocateObject(8));
    EXPECT_EQ(g_allocations.load() - news, 1);
    EXPECT_EQ(t_libcAllocations - libc, 1) << "operator new reaches malloc in this program";
#endif
}

TEST(MatchTickAllocation, WholeComputerMatchesOfBothFamiliesAllocateNothingInTheirTicks)
{
    const struct {
        int rule, players;
        uint32_t seed;
        int level;
    } cases[] = {{1, 2, 31337, 9}, {0, 2, 2024, 7}, {1, 4, 77, 5}, {0, 4, 4242, 6}, {0, 3, 5150, 8}, {1, 3, 909, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << k.rule << ", " << k.players << " players, seed " << k.seed);
        const HeadlessMatch::Result r = HeadlessMatch::run(countedMatch(k.rule, k.players, k.seed, k.level));
        EXPECT_TRUE(r.finished) << HeadlessMatch::describe(r);
        EXPECT_GE(r.games, 2);
        int longest = 0;
        for (const HeadlessMatch::PlayerResult& p : r.players) longest = p.maxChain > longest ? p.maxChain : longest;
        EXPECT_GE(longest, 2) << "the match had chains to send";
        EXPECT_EQ(r.tickAllocations, 0u) << "blocks of the game's heap";
        EXPECT_EQ(r.tickLibcAllocations, 0u) << "C library allocations";
    }
}

TEST(MatchTickAllocation, TicksThatAllocateAreCounted)
{
    // With every pool slot taken away, field objects and work items come from the heaps in
    // the ticks: the counts must show them, or the zero above would prove nothing.
    PoolSlotsOverride none(0);
    const HeadlessMatch::Result r = HeadlessMatch::run(countedMatch(1, 2, 31337, 9));
    EXPECT_TRUE(r.finished) << HeadlessMatch::describe(r);
    EXPECT_GT(r.tickAllocations, 0u);
#if TUMBALO_COUNTING_MALLOC
    EXPECT_GT(r.tickLibcAllocations, 0u);
#endif
}
