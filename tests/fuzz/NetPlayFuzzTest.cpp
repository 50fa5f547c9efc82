// Runs the in-match message decoder and the exchange's receive path over messages built by
// the game's own builders and mutated at random (a fixed seed, so a failure repeats). Under
// the asan preset every out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/NetPlayFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace net_play_fuzz_test {

namespace {

TEST(NetPlayFuzz, MutatedMessagesNeverCrashTheReceivePath)
{
    const std::vector<std::vector<uint8_t>> seeds = netPlayFuzzSeeds();
    ASSERT_EQ(seeds.size(), 11u);
    const size_t decodedBefore = netPlayFuzzDecoded();
    for (const auto& seed : seeds) netPlayFuzzTestOneInput(seed.data(), seed.size());
    ASSERT_EQ(netPlayFuzzDecoded() - decodedBefore, seeds.size());

    std::mt19937 rng(4301);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i) fuzzMutate(bytes, rng, 24);
        netPlayFuzzTestOneInput(bytes.data(), bytes.size());
    }
}

} // namespace

} // namespace net_play_fuzz_test
