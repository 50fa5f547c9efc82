// Runs the wave-bank and ADX fuzz entries over files made by the project's writers and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/FuzzMutate.h"
#include "support/SoundFuzzTargets.h"

#include <gtest/gtest.h>

namespace sound_fuzz_test {

TEST(SoundFuzz, MutatedWaveBanksNeverCrashTheReader)
{
    fuzzDrive(waveBankFuzzSeeds(), waveBankFuzzTestOneInput, 20260101, 3000, 280);
}

TEST(SoundFuzz, MutatedAdxFilesNeverCrashTheDecoder)
{
    fuzzDrive(adxFuzzSeeds(), adxFuzzTestOneInput, 20260102, 3000, 0x40);
}

} // namespace sound_fuzz_test
