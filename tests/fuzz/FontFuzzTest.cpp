// Runs the font-file reader's fuzz entry over fonts made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/FontFuzzTarget.h"
#include "support/FuzzMutate.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace font_fuzz_test {

namespace {

TEST(FontFuzz, MutatedFontsNeverCrashTheReader)
{
    const std::vector<std::vector<uint8_t>> seeds = fontFuzzSeeds();
    const size_t acceptedBefore = fontFuzzAccepted();
    std::mt19937 rng(515151);
    for (const auto& seed : seeds) ASSERT_EQ(fontFuzzTestOneInput(seed.data(), seed.size()), 0);
    ASSERT_EQ(fontFuzzAccepted() - acceptedBefore, seeds.size());
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, 0x40);
        ASSERT_EQ(fontFuzzTestOneInput(b.data(), b.size()), 0);
    }
    EXPECT_GT(fontFuzzAccepted() - acceptedBefore, seeds.size() + 100);
    fontFuzzTestOneInput(nullptr, 0);
}

} // namespace

} // namespace font_fuzz_test
