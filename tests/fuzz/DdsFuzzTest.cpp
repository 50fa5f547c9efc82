// Runs the DDS loader's fuzz entry over files made by the project's writer and mutated at
// random (a fixed seed, so a failure repeats). Under the asan preset every out-of-bounds
// read or undefined step fails the run.

#include "support/DdsFuzzTarget.h"
#include "support/FuzzMutate.h"

#include <gtest/gtest.h>

namespace dds_fuzz_test {

TEST(DdsFuzz, MutatedFilesNeverCrashTheLoader)
{
    fuzzDrive(ddsFuzzSeeds(), ddsFuzzTestOneInput, 20260318, 6000, 148);
}

} // namespace dds_fuzz_test
