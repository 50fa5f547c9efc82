// Building the replay battle history (events, rows, columns) from a full event log of
// 65,535 entries: the work of each (re)start of a replay's playback.

#include "presentation/ReplayBattleHistory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> fullLog()
{
    constexpr uint32_t kCount = 65535;
    std::vector<uint8_t> region(size_t(kCount) * 8 + 4);
    for (uint32_t i = 0; i < kCount; ++i) {
        // A mix of every kind for two players, a few frames apart.
        const uint64_t w = uint64_t(3 + i % 7) | uint64_t(i % 60) << 13 | uint64_t(i % 8) << 27 | uint64_t(i & 1) << 30 |
                           uint64_t(i % 19) << 32 | uint64_t(i % 31) << 39 | uint64_t(i % 9) << 44;
        const size_t at = region.size() - 4 - 8 * (size_t(i) + 1);
        for (int b = 0; b < 8; ++b) region[at + size_t(b)] = static_cast<uint8_t>(w >> (8 * b));
    }
    region[region.size() - 4] = 0xFF;
    region[region.size() - 3] = 0xFF;
    region[region.size() - 2] = 7;
    return region;
}

void BM_BattleHistoryClear65535(benchmark::State& state)
{
    const std::vector<uint8_t> region = fullLog();
    Nubi::P2P::ReplayBattleHistory history;
    for (auto _ : state) {
        history.build(region.data(), region.size(), 2);
        benchmark::DoNotOptimize(history.columns().size());
    }
}
BENCHMARK(BM_BattleHistoryClear65535)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
