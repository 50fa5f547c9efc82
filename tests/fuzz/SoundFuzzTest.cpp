// Runs the wave-bank and ADX fuzz entries over files made by the project's writers and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/SoundFuzzTargets.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

template <typename Target>
void run(const std::vector<Bytes>& seeds, Target target, size_t fieldSpan, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (const Bytes& s : seeds) ASSERT_EQ(target(s.data(), s.size()), 0);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, fieldSpan);
        ASSERT_EQ(target(b.data(), b.size()), 0);
    }
    ASSERT_EQ(target(nullptr, 0), 0);
}

} // namespace

TEST(SoundFuzz, MutatedWaveBanksNeverCrashTheReader)
{
    run(waveBankFuzzSeeds(), &waveBankFuzzTestOneInput, 280, 20260101);
}

TEST(SoundFuzz, MutatedAdxFilesNeverCrashTheDecoder)
{
    run(adxFuzzSeeds(), &adxFuzzTestOneInput, 0x40, 20260102);
}
