// Runs the DDS loader's fuzz entry over files made by the project's writer and mutated at
// random (a fixed seed, so a failure repeats). Under the asan preset every out-of-bounds
// read or undefined step fails the run.

#include "support/DdsFuzzTarget.h"
#include "support/FuzzMutate.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

} // namespace

TEST(DdsFuzz, MutatedFilesNeverCrashTheLoader)
{
    const std::vector<Bytes> seeds = ddsFuzzSeeds();
    std::mt19937 rng(20260318);
    for (const Bytes& s : seeds) ASSERT_EQ(ddsFuzzTestOneInput(s.data(), s.size()), 0);
    for (int round = 0; round < 6000; ++round) {
        Bytes b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, 148);
        ASSERT_EQ(ddsFuzzTestOneInput(b.data(), b.size()), 0);
    }
    ASSERT_EQ(ddsFuzzTestOneInput(nullptr, 0), 0);
}
