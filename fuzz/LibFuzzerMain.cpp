// libFuzzer's entry for one fuzz target of the table (its name is TUMBALO_FUZZ_TARGET, set
// by fuzz/CMakeLists.txt): every input goes to that target's entry.

#include "support/FuzzTargets.h"

#include "runtime/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const FuzzTarget& chosenTarget()
{
    static const FuzzTarget* const target = [] {
        for (const FuzzTarget& candidate : fuzzTargets())
            if (std::strcmp(candidate.name, TUMBALO_FUZZ_TARGET) == 0) return &candidate;
        std::fprintf(stderr, "no fuzz target named %s\n", TUMBALO_FUZZ_TARGET);
        std::abort();
    }();
    return *target;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int answer = chosenTarget().entry(data, size);
    // libFuzzer may look for leaks as soon as this returns: the game's objects live in the
    // allocator's arenas, which the leak checker reads only when they are shown to it.
    memShowArenasToLeakChecker();
    return answer;
}
