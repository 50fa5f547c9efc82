// Runs the game-server answer codec's fuzz entry over answers mutated at random (a fixed
// seed, so a failure repeats); every result is one of the codec's known codes.

#include "support/FuzzMutate.h"
#include "support/HttpDataFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace http_data_fuzz_test {

namespace {

// A few changes at once, so damage in the header and the body can meet.
void mutate(std::vector<uint8_t>& bytes, std::mt19937& noise)
{
    const int steps = 1 + int(noise() % 4);
    for (int s = 0; s < steps; ++s)
        fuzzMutate(bytes, noise);
}

TEST(HttpDataFuzz, MutatedAnswersNeverCrashAndGetKnownCodes)
{
    const auto corpus = httpDataFuzzSeeds();
    std::mt19937 noise(2024);
    int opened = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes = corpus[noise() % corpus.size()];
        mutate(bytes, noise);
        httpDataFuzzTestOneInput(bytes.data(), bytes.size());
        for (int result : {httpDataFuzzLastResult(0), httpDataFuzzLastResult(1)}) {
            EXPECT_TRUE(result == 0 || result == -1 || result == -6 || result == -7 || result == -8)
                << "round " << round << " gave " << result;
            opened += result == 0;
        }
    }
    EXPECT_GT(opened, 0);
    // Unchanged seeds open.
    for (const auto& seed : corpus) {
        httpDataFuzzTestOneInput(seed.data(), seed.size());
        EXPECT_TRUE(httpDataFuzzLastResult(0) == 0 || httpDataFuzzLastResult(1) == 0);
    }
    httpDataFuzzTestOneInput(nullptr, 0);
    EXPECT_EQ(httpDataFuzzLastResult(0), -1);
}

} // namespace

} // namespace http_data_fuzz_test
