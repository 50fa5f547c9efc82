// Runs the save-data readers' fuzz entries over save files made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/SaveDataFuzzTargets.h"

#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace save_data_fuzz_test {

namespace {

using Bytes = std::vector<uint8_t>;

template <typename Entry>
void drive(const std::vector<Bytes>& seeds, Entry entry, uint32_t seed, int rounds)
{
    std::mt19937 rng(seed);
    for (const Bytes& s : seeds) entry(s.data(), s.size());
    for (int i = 0; i < rounds; ++i) {
        Bytes bytes = seeds[size_t(i) % seeds.size()];
        const int changes = 1 + int(rng() % 4);
        for (int c = 0; c < changes; ++c) fuzzMutate(bytes, rng, 128);
        entry(bytes.data(), bytes.size());
    }
}

TEST(SaveDataFuzz, MutatedPlayerSavesNeverCrashTheReader)
{
    drive(playerSaveFuzzSeeds(), PlayerSaveFile::fuzzOneInput, 20241212, 3000);
}

TEST(SaveDataFuzz, MutatedReplayLibrariesNeverCrashTheReader)
{
    drive(replayLibraryFuzzSeeds(), replayLibraryFuzzOneInput, 20241213, 1500);
}

} // namespace

} // namespace save_data_fuzz_test
