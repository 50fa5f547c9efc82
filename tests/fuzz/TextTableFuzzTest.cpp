// Runs the text-table reader's fuzz entry over tables made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/TextTableFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace text_table_fuzz_test {

namespace {

TEST(TextTableFuzz, MutatedTablesNeverCrashTheReader)
{
    const std::vector<std::vector<uint8_t>> seeds = textTableFuzzSeeds();
    const size_t acceptedBefore = textTableFuzzAccepted();
    std::mt19937 rng(771177);
    for (const auto& seed : seeds) textTableFuzzTestOneInput(seed.data(), seed.size());
    ASSERT_EQ(textTableFuzzAccepted() - acceptedBefore, seeds.size());
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, 128);
        ASSERT_EQ(textTableFuzzTestOneInput(b.data(), b.size()), 0);
    }
    // Some mutants must still parse, or the walk above was never exercised.
    EXPECT_GT(textTableFuzzAccepted() - acceptedBefore, seeds.size() + 100);
    textTableFuzzTestOneInput(nullptr, 0);
}

} // namespace

} // namespace text_table_fuzz_test
