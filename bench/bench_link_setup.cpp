// The setup screens' per-frame exchange over the internet link: two cabinets linked over an
// in-memory pair of links, the match open (frame sync running, as the transit leaves it), each
// doing every frame what character select and the pre-game settings ask of the exchange (may
// it go on, the peer's message, the own message rewritten, a cursor step now and then, a pair
// of synchronisation points every two seconds) and what the multi-player select's relay asks
// of the user data, then the matching object's frame. One iteration is one frame of both
// cabinets; the target is under 50 µs of CPU for it. The allocation count at rest must stay 0.

#include "online/LinkSetupExchange.h"
#include "online/MatchingInet_Win.h"

#include "BenchRingLink.h"

#include <benchmark/benchmark.h>

#include "support/CountingNew.h"

#include <cstring>

namespace {

void BM_SetupExchangeFrameBothCabinets(benchmark::State& state)
{
    // Every run starts them unlinked and empty.
    bench::LinkedPair pair;
    MatchingInet_Win& a = pair.a;
    MatchingInet_Win& b = pair.b;
    MatchingInet_Win* const* both = pair.both;

    uint32_t frame = 0;
    uint32_t checksum = 0;
    bool waiting[2] = {};
    const auto step = [&] {
        ++frame;
        for (int side = 0; side < 2; ++side) {
            MatchingInet_Win& m = *both[side];
            LinkSetupExchange& x = m.setupExchange();
            // The screen: may it go on, the points, the peer's message, its own.
            if (x.canProceed()) {
                if (frame % 120 == 0) waiting[side] = true;
                if (waiting[side] && x.syncPoint(static_cast<uint8_t>(50 + (frame / 120) % 2))) waiting[side] = false;
                if (const uint8_t* peer = x.peerBuffer(m.getLocalPlayerIndex() ^ 1)) checksum += peer[8];
                if (uint8_t* own = x.exchangeBuffer(); own && !waiting[side]) {
                    std::memset(own, 0, LockstepExchange::kMessageBytes);
                    own[0] = 49;
                    own[4] = static_cast<uint8_t>(30 - (frame / 60) % 30);
                    own[8] = static_cast<uint8_t>((frame / 20) % 24);
                }
            }
            // The relay's user data.
            if (!x.exchangePending()) {
                uint8_t packet[16];
                if (x.received(m.getLocalPlayerIndex() ^ 1, packet, sizeof packet)) checksum += packet[1];
                if (uint8_t* out = x.outgoing()) out[1] = static_cast<uint8_t>(frame);
            }
            m.update();
        }
    };
    for (int i = 0; i < 600; ++i) step();  // past the greeting and the channels' growth
    if (!a.setupExchange().peerGreeted() || !b.setupExchange().peerGreeted() || a.setupExchange().syncPointsPassed() == 0)
        state.SkipWithError("the exchange did not start");
    const long before = g_allocations.load();
    const uint16_t passedBefore = a.setupExchange().syncPointsPassed();
    const uint32_t roundsBefore = b.setupExchange().userDataRounds();
    for (auto _ : state) step();
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.counters["points passed"] = static_cast<double>(a.setupExchange().syncPointsPassed() - passedBefore);
    state.counters["user data rounds"] = static_cast<double>(b.setupExchange().userDataRounds() - roundsBefore);
    state.counters["refused"] = static_cast<double>(a.setupExchange().refusedMessages() + b.setupExchange().refusedMessages());
    benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_SetupExchangeFrameBothCabinets)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
