// Costs of the peer sync services: two reliable channels talking over a lossy in-memory pipe
// for 10,000 frames, building one packet from 100 pending blocks, and a frame-sync update at
// rest (with its allocation count, which must stay 0).

#include "online/FrameSync.h"
#include "online/MatchingMessage.h"
#include "online/PeerSyncLink.h"
#include "online/ReliableChannel.h"
#include "platform/ByteReader.h"
#include "support/LossyPipe.h"

#include <benchmark/benchmark.h>

#include "support/CountingNew.h"

#include <chrono>

namespace {

class NullSender : public PacketMediator {
public:
    bool send(int, int, const uint8_t* data, size_t length) override
    {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(length);
        return true;
    }
};

// 10,000 frames: every third frame each side queues a 40-byte block; 30 % of the packets
// are lost, 10 % repeated, delays of 1-6 frames reorder them.
void BM_TwoEndpointsTenThousandFramesLossy(benchmark::State& state)
{
    for (auto _ : state) {
        support::LossyPipe pipe({7, 30, 10, 1, 6});
        support::LossyPipe::Sender senders[2] = {{pipe, 0}, {pipe, 1}};
        ReliableChannel a(ReliableChannel::Config{}, &senders[0]);
        ReliableChannel b(ReliableChannel::Config{}, &senders[1]);
        ReliableChannel* ends[2] = {&a, &b};
        uint8_t payload[40] = {1, 2, 3};
        uint8_t out[ReliableChannel::kMaxPayload];
        long delivered = 0;
        for (int frame = 0; frame < 10000; ++frame) {
            for (int s = 0; s < 2; ++s) {
                for (const auto& p : pipe.receive(s)) ends[s]->receivePacket(p.data(), p.size());
                while (ends[s]->takeNextBlock(out) >= 0) ++delivered;
                if (frame % 3 == s) ends[s]->pushBlock(payload, sizeof payload);
                ends[s]->buildPacket();
            }
            pipe.advance();
        }
        benchmark::DoNotOptimize(delivered);
    }
}
BENCHMARK(BM_TwoEndpointsTenThousandFramesLossy)->Unit(benchmark::kMillisecond);

// One buildPacket with 100 small blocks pending (as many as fit go out).
void BM_BuildPacketWith100PendingBlocks(benchmark::State& state)
{
    NullSender sender;
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) {
        ReliableChannel channel(ReliableChannel::Config{}, &sender);
        for (int i = 0; i < 100; ++i) channel.pushBlock(payload, sizeof payload);
        const auto start = std::chrono::steady_clock::now();
        channel.buildPacket();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_BuildPacketWith100PendingBlocks)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Two frame-sync objects handing their messages straight to each other.
class DirectLink : public PeerSyncLink {
public:
    explicit DirectLink(int index) : local(index) {}
    int getPlayerCount() const override { return 2; }
    int getLocalPlayerIndex() const override { return local; }
    bool sendReliable(const uint8_t* data, size_t length) override
    {
        ByteReader r(data, length);
        MatchingMessage::View m;
        while (MatchingMessage::next(r, m)) peer->receive(local, m.kind, m.payload, m.length);
        return true;
    }
    bool isResultQueued() const override { return false; }
    int local;
    FrameSync* peer = nullptr;
};

void BM_FrameSyncUpdateAtRest(benchmark::State& state)
{
    DirectLink linkA(0), linkB(1);
    FrameSync a(&linkA), b(&linkB);
    linkA.peer = &b;
    linkB.peer = &a;
    a.beginMatch();
    b.beginMatch();
    for (int i = 0; i < 10; ++i) {
        a.update();
        b.update();
    }
    const long before = g_allocations.load();
    for (auto _ : state) {
        if (uint8_t* r = a.getLocalFrameRecord()) r[0] = 1;
        a.update();
        b.update();
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
    state.counters["frame"] = static_cast<double>(a.getLocalFrameCount());
}
BENCHMARK(BM_FrameSyncUpdateAtRest);

} // namespace

BENCHMARK_MAIN();
