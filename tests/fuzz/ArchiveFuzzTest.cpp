// Runs the archive reader's fuzz entry over archives made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/ArchiveFuzzTarget.h"
#include "support/FuzzMutate.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace archive_fuzz_test {

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ArchiveFuzz, MutatedArchivesNeverCrashTheReader)
{
    std::mt19937 rng(20240611);
    const std::vector<Bytes> seeds = archiveFuzzSeeds();
    for (const Bytes& seed : seeds) archiveFuzzTestOneInput(seed.data(), seed.size());
    for (int round = 0; round < 4000; ++round) {
        Bytes b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng);
        ASSERT_EQ(archiveFuzzTestOneInput(b.data(), b.size()), 0);
    }
    archiveFuzzTestOneInput(nullptr, 0);
}

} // namespace

} // namespace archive_fuzz_test
