// Runs the script interpreter over event scripts and mutants of them on a headless match
// (a fixed seed, so a failure repeats). Under the asan preset every out-of-bounds access
// fails the run; the interpreter must neither crash nor hang on any text.

#include "support/FuzzMutate.h"
#include "support/ScriptFuzzTarget.h"

#include <gtest/gtest.h>

namespace script_fuzz_test {

TEST(ScriptFuzz, MutatedEventScriptsNeverCrashTheInterpreter)
{
    const size_t before = scriptFuzzRuns();
    fuzzDrive(scriptFuzzSeeds(), scriptFuzzTestOneInput, 530111, 600, 64);
    // The seeds' routines must have run, or nothing above was exercised.
    EXPECT_GT(scriptFuzzRuns() - before, 5u);
}

} // namespace script_fuzz_test
