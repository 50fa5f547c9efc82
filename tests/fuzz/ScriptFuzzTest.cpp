// Runs the script interpreter over event scripts and mutants of them on a headless match
// (a fixed seed, so a failure repeats). Under the asan preset every out-of-bounds access
// fails the run; the interpreter must neither crash nor hang on any text.

#include "support/FuzzMutate.h"
#include "support/ScriptFuzzTarget.h"

#include "platform/SanitizerBuild.h"
#include "runtime/Memory.h"

#include <gtest/gtest.h>

#if defined(TUMBALO_ASAN_BUILD)
#include <sanitizer/lsan_interface.h>
#endif

namespace script_fuzz_test {

TEST(ScriptFuzz, MutatedEventScriptsNeverCrashTheInterpreter)
{
    const size_t before = scriptFuzzRuns();
    fuzzDrive(scriptFuzzSeeds(), scriptFuzzTestOneInput, 530111, 600, 64);
    // The seeds' routines must have run, or nothing above was exercised.
    EXPECT_GT(scriptFuzzRuns() - before, 5u);
}

// A leak check between inputs (as libFuzzer makes one) sees the match the entry keeps, once
// the allocator has shown it its arenas: nothing the entry built is lost.
TEST(ScriptFuzz, ALeakCheckBetweenInputsFindsNothingLost)
{
#if defined(TUMBALO_ASAN_BUILD)
    for (const std::vector<uint8_t>& finding : scriptFuzzFindings())
        for (int run = 0; run < 4; ++run) scriptFuzzTestOneInput(finding.data(), finding.size());
    memShowArenasToLeakChecker();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    GTEST_SKIP() << "only a sanitizer build checks for leaks";
#endif
}

} // namespace script_fuzz_test
