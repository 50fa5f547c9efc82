// Runs the fuzz entry of the STUN/TURN client's answer handling over runs of server answers
// made by the project's STUN writer, mutated at random (a fixed seed, so a failure repeats).
// Under the asan preset every out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/StunTurnFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace stun_turn_answer_fuzz_test {

TEST(StunTurnAnswerFuzz, SeedsReachTheClientsAndAnAllocationStands)
{
    const size_t decodedBefore = stunTurnAnswerFuzzDecoded();
    const size_t allocatedBefore = stunTurnAnswerFuzzAllocated();
    for (const auto& seed : stunTurnAnswerFuzzSeeds()) ASSERT_EQ(stunTurnAnswerFuzzTestOneInput(seed.data(), seed.size()), 0);
    EXPECT_GT(stunTurnAnswerFuzzDecoded(), decodedBefore);
    // The refused-then-granted run gets as far as a channel: the answers are really taken.
    EXPECT_GT(stunTurnAnswerFuzzAllocated(), allocatedBefore);
}

TEST(StunTurnAnswerFuzz, MutatedAnswersNeverCrashTheClients)
{
    const auto seeds = stunTurnAnswerFuzzSeeds();
    std::mt19937 rng(31003);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 4); n > 0; --n) fuzzMutate(b, rng, 128);
        ASSERT_EQ(stunTurnAnswerFuzzTestOneInput(b.data(), b.size()), 0);
    }
    ASSERT_EQ(stunTurnAnswerFuzzTestOneInput(nullptr, 0), 0);
}

} // namespace stun_turn_answer_fuzz_test
