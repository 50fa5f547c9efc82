// Runs the archive reader's fuzz entry over archives made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/ArchiveFuzzTarget.h"
#include "support/FuzzMutate.h"

#include "formats/NarcWriter.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> corpus()
{
    std::vector<Bytes> seeds;
    for (auto order : {ByteWriter::Order::Little, ByteWriter::Order::Big}) {
        Formats::NarcWriter w;
        w.add(patternBytes(40, 1));
        w.add({});
        w.add(patternBytes(300, 2), true);
        w.add(patternBytes(7, 3));
        seeds.push_back(w.build(order));
        seeds.push_back(Formats::NarcWriter().build(order));
    }
    seeds.push_back(Formats::packComp(patternBytes(500, 4)));
    return seeds;
}

TEST(ArchiveFuzz, MutatedArchivesNeverCrashTheReader)
{
    std::mt19937 rng(20240611);
    const std::vector<Bytes> seeds = corpus();
    for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (int round = 0; round < 4000; ++round) {
        Bytes b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng);
        ASSERT_EQ(LLVMFuzzerTestOneInput(b.data(), b.size()), 0);
    }
    LLVMFuzzerTestOneInput(nullptr, 0);
}

} // namespace
