// The game's heap allocator against the C library's malloc on a game-like mix: 10,000
// blocks stay alive (split evenly between the threads); each step releases a random one
// and allocates a replacement, mostly of 16-512 bytes, some up to 64 KiB and a few up to
// 4 MiB, and writes its first and last bytes as a constructor would.
//
// Times are wall-clock time divided by the steps of all threads together (the inverse of
// the throughput): with four threads a perfectly scaling allocator shows a quarter of its
// one-thread time.

#include "runtime/Memory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr size_t kLiveBlocks = 10000;
constexpr size_t kScriptLength = size_t(1) << 16;  // a power of two
constexpr size_t kWarmUpSteps = size_t(1) << 19;

struct GameHeap {
    static void* allocate(size_t size) { return memNew(size); }
    static void release(void* pointer) { memDelete(pointer); }
};

struct LibraryMalloc {
    static void* allocate(size_t size) { return std::malloc(size); }
    static void release(void* pointer) { std::free(pointer); }
};

enum class Mix {
    Game,   // mostly 16-512 bytes, some up to 64 KiB, a few up to 4 MiB
    Small,  // only 16-256 bytes: the path the game's objects and containers take most
};

// Per-thread script of sizes and victims, made before timing starts.
struct Script {
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> victims;

    Script(Mix mix, uint32_t seed, size_t live) : sizes(kScriptLength), victims(kScriptLength)
    {
        std::mt19937 random(seed);
        for (uint32_t& size : sizes) {
            const uint32_t roll = random() % 1000;
            if (mix == Mix::Small)
                size = 16 + random() % (256 - 16 + 1);
            else if (roll < 940)
                size = 16 + random() % (512 - 16 + 1);
            else if (roll < 998)
                size = 513 + random() % (65536 - 512);
            else
                size = 65537 + random() % ((4u << 20) - 65536);
        }
        for (uint32_t& victim : victims)
            victim = static_cast<uint32_t>(random() % live);
    }
};

inline void touch(void* pointer, size_t size)
{
    auto* bytes = static_cast<unsigned char*>(pointer);
    bytes[0] = 1;
    bytes[size - 1] = 2;
    benchmark::DoNotOptimize(bytes);
}

template <class Allocator, Mix mix>
void replaceRandomBlocks(benchmark::State& state)
{
    const size_t live = kLiveBlocks / static_cast<size_t>(state.threads());
    const Script script(mix, 1000 + static_cast<uint32_t>(state.thread_index()), live);
    std::vector<void*> slots(live);
    size_t step = 0;
    for (void*& slot : slots) {
        const uint32_t size = script.sizes[step++];
        slot = Allocator::allocate(size);
        touch(slot, size);
    }

    auto replaceOne = [&] {
        const size_t at = step & (kScriptLength - 1);
        void*& slot = slots[script.victims[at]];
        Allocator::release(slot);
        slot = Allocator::allocate(script.sizes[at]);
        touch(slot, script.sizes[at]);
        ++step;
    };
    // Reach the steady state first: until the heap has spread over its working set, the
    // first touches of fresh pages (page faults) would dominate the time.
    for (size_t i = 0; i < kWarmUpSteps; ++i)
        replaceOne();
    for (auto _ : state)
        replaceOne();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));

    for (void* pointer : slots)
        Allocator::release(pointer);
}

void BM_GameMix_GameHeap(benchmark::State& state) { replaceRandomBlocks<GameHeap, Mix::Game>(state); }
void BM_GameMix_Malloc(benchmark::State& state) { replaceRandomBlocks<LibraryMalloc, Mix::Game>(state); }
void BM_SmallBlocks_GameHeap(benchmark::State& state) { replaceRandomBlocks<GameHeap, Mix::Small>(state); }
void BM_SmallBlocks_Malloc(benchmark::State& state) { replaceRandomBlocks<LibraryMalloc, Mix::Small>(state); }

BENCHMARK(BM_GameMix_GameHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_GameMix_Malloc)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SmallBlocks_GameHeap)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SmallBlocks_Malloc)->Threads(1)->Threads(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
