// Runs the game-server answer readers' fuzz entry over answers mutated at random (a fixed
// seed, so a failure repeats).

#include "support/ByteMutator.h"
#include "support/OnlineAnswerFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

TEST(OnlineAnswerFuzzTest, SeedsAreTaken)
{
    const size_t takenBefore = onlineAnswerFuzzTaken();
    for (const auto& seed : onlineAnswerSeedTexts())
        onlineAnswerFuzzTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    // The settings answer and the complete user answer are taken; the other two are not.
    EXPECT_EQ(onlineAnswerFuzzTaken() - takenBefore, 2u);
}

TEST(OnlineAnswerFuzzTest, MutatedAnswersNeverCrash)
{
    std::mt19937 noise(20261213);
    const auto pool = onlineAnswerSeedTexts();
    for (int round = 0; round < 20000; ++round) {
        const std::string& seed = pool[noise() % pool.size()];
        std::vector<uint8_t> bytes(seed.begin(), seed.end());
        support::mutateBytes(bytes, noise);
        onlineAnswerFuzzTestOneInput(bytes.data(), bytes.size());
    }
    onlineAnswerFuzzTestOneInput(nullptr, 0);
}
