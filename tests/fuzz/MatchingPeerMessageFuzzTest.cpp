// Runs the internet matching object's handling of a peer's packets, blocks and messages
// (profile, pause, leave, user data) over the seeds and over the seeds mutated at random (a
// fixed seed, so a failure repeats). Under the asan preset every out-of-bounds read or
// undefined step fails; the entry itself traps on an overlong user message or a pause entry
// the peer may not make.

#include "support/FuzzMutate.h"
#include "support/MatchingPeerMessageFuzzTarget.h"

#include "online/ArcadePlayState.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace matching_peer_message_fuzz_test {

TEST(MatchingPeerMessageFuzz, MutatedPeerMessagesNeverCrashTheMatching)
{
    const std::vector<std::vector<uint8_t>> seeds = matchingPeerMessageFuzzSeeds();
    ASSERT_EQ(seeds.size(), 5u);
    const size_t before = matchingPeerMessageFuzzDelivered();
    for (const auto& seed : seeds) matchingPeerMessageFuzzTestOneInput(seed.data(), seed.size());
    EXPECT_GT(matchingPeerMessageFuzzDelivered(), before) << "the seeds' user data reaches the handler";
    std::mt19937 rng(6091);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i) fuzzMutate(bytes, rng, 24);
        matchingPeerMessageFuzzTestOneInput(bytes.data(), bytes.size());
    }
    arcadePlayState.reset();
}

} // namespace matching_peer_message_fuzz_test
