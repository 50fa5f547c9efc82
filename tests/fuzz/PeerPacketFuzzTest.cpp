// Runs the reliable block channel's, the frame sync's and the network input buffer's readers
// over packets made by the project's packet writer and mutated at random (a fixed seed, so a
// failure repeats). Under the asan preset every out-of-bounds read or undefined step fails.

#include "support/FuzzMutate.h"
#include "support/PeerPacketFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace peer_packet_fuzz_test {

TEST(PeerPacketFuzz, MutatedPacketsNeverCrashTheReaders)
{
    const std::vector<std::vector<uint8_t>> seeds = peerPacketFuzzSeeds();
    ASSERT_EQ(seeds.size(), 5u);
    for (const auto& seed : seeds) peerPacketFuzzTestOneInput(seed.data(), seed.size());
    std::mt19937 rng(4407);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i) fuzzMutate(bytes, rng, 24);
        peerPacketFuzzTestOneInput(bytes.data(), bytes.size());
    }
}

} // namespace peer_packet_fuzz_test
