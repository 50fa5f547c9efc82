// Runs the replay readers (validation, both byte orders, the unpacking reader) over replay
// blocks made by the project's writer and mutated at random (fixed seeds, so a failure
// repeats). Under the asan preset every out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/ReplayFuzzTarget.h"

#include "formats/ReplayReader.h"
#include "online/ReplayFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace replay_fuzz_test {

namespace {

using namespace Nubi::Replay;
using Bytes = std::vector<uint8_t>;

// A change that keeps the block's size, aimed at the places the reader trusts least: the
// header counts, the game table, the streams and the event markers at the end.
void mutateInPlace(Bytes& b, std::mt19937& rng)
{
    static const uint32_t kEdges[] = {0, 1, 3, 4, 7, 0x7F, 0x80, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u,
                                      0xFFFFFFFFu, uint32_t(kGameAreaBytes), uint32_t(kGameAreaBytes - 4)};
    size_t at = 0;
    switch (rng() % 4) {
    case 0: at = rng() % kGameAreaOffset; break;
    case 1: at = kGameAreaOffset + rng() % (kGameEntryBytes * 6); break;
    case 2: at = kReplayBytes - 4 - rng() % 128; break;
    default: at = rng() % (kReplayBytes - 4); break;
    }
    at = std::min(at, kReplayBytes - 4);
    if (rng() % 2) {
        uint32_t v = kEdges[rng() % (sizeof kEdges / sizeof kEdges[0])];
        if (rng() % 2) v = __builtin_bswap32(v);
        std::memcpy(b.data() + at, &v, 4);
    } else {
        b[at] = static_cast<uint8_t>(rng());
    }
}

TEST(ReplayFuzz, MutatedBlocksNeverCrashTheReaders)
{
    const std::vector<Bytes> seeds = replayFuzzSeeds();
    std::mt19937 rng(20261212);
    int accepted = 0;
    for (const Bytes& s : seeds) EXPECT_TRUE(replayFuzzReadAll(s.data(), s.size()));
    for (int i = 0; i < 8000; ++i) {
        Bytes bytes = seeds[size_t(i) % seeds.size()];
        const int changes = 1 + int(rng() % 4);
        for (int c = 0; c < changes; ++c) {
            if (i % 10 == 0) fuzzMutate(bytes, rng, 128);
            else mutateInPlace(bytes, rng);
        }
        Formats::ReplayDump dump;
        if (Formats::readReplay(bytes.data(), bytes.size(), dump)) ++accepted;
        EXPECT_TRUE(replayFuzzReadAll(bytes.data(), bytes.size())) << "a byte-order round trip changed the block";
    }
    // Some mutations land where they change nothing the check cares about.
    EXPECT_GT(accepted, 0);
}

} // namespace

} // namespace replay_fuzz_test
