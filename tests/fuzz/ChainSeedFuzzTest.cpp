// Runs the chain-seed file reader over pattern files made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Every accepted file is walked as
// the seed dropper walks it: every length's group, every record, its key and every cell.
// Under the asan preset every out-of-bounds read fails the run.

#include "support/ChainSeedFuzzTarget.h"
#include "support/FuzzMutate.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace chain_seed_fuzz_test {

namespace {

TEST(ChainSeedFuzz, MutatedPatternFilesNeverCrashTheReader)
{
    const std::vector<std::vector<uint8_t>> seeds = chainSeedFuzzSeeds();
    const size_t acceptedBefore = chainSeedFuzzAccepted();
    for (const auto& seed : seeds) chainSeedFuzzTestOneInput(seed.data(), seed.size());
    ASSERT_EQ(chainSeedFuzzAccepted() - acceptedBefore, seeds.size());
    std::mt19937 rng(230117);
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, 64);
        ASSERT_EQ(chainSeedFuzzTestOneInput(b.data(), b.size()), 0);
    }
    // Some mutants must still be accepted, or the walk above was never exercised.
    EXPECT_GT(chainSeedFuzzAccepted() - acceptedBefore, seeds.size() + 100);
    chainSeedFuzzTestOneInput(nullptr, 0);
}

} // namespace

} // namespace chain_seed_fuzz_test
