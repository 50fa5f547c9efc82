// The internet matching object's frame: two cabinets linked over an in-memory pair of links,
// playing a lock-step match; one iteration is one frame of both (update, own record written,
// records read back). The allocation count at rest must stay 0.

#include "online/MatchingInet_Win.h"

#include "BenchRingLink.h"

#include <benchmark/benchmark.h>

#include "support/CountingNew.h"

#include <cstring>

namespace {

void BM_MatchingFrameTwoPlayers(benchmark::State& state)
{
    // Every run starts them unlinked and empty.
    bench::LinkedPair pair;
    MatchingInet_Win& a = pair.a;
    MatchingInet_Win* const* both = pair.both;

    uint32_t checksum = 0;
    const auto frame = [&] {
        for (int side = 0; side < 2; ++side) {
            MatchingInet_Win& m = *both[side];
            if (uint8_t* own = m.getLocalFrameRecord()) {
                own[0] = static_cast<uint8_t>(side + 1);
                own[1] = static_cast<uint8_t>(m.getLocalFrameCount());
            }
            m.update();
            for (int p = 0; p < 2; ++p)
                if (const uint8_t* r = m.getPlayerCurrentRecord(p)) checksum += r[1];
        }
    };
    for (int i = 0; i < 600; ++i) frame();  // past the start and the channels' growth
    if (!a.isPeerProfileReceived() || !a.isFrameSyncRunning()) state.SkipWithError("the match did not start");
    const long before = g_allocations.load();
    const int32_t startFrame = a.getLocalFrameCount();
    for (auto _ : state) frame();
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.counters["frames played"] = static_cast<double>(a.getLocalFrameCount() - startFrame);
    benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_MatchingFrameTwoPlayers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
