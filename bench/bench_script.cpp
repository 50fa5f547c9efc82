// The event-script interpreter: simple statements a second (and the heap allocations they
// make, which must be none), and the label jump at the end of a 64 KiB script.

#include "runtime/Memory.h"
#include "runtime/TaskBase.h"
#include "solo/TNubiScript.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Tasks {
    Tasks() { taskSystemInit(); }
    ~Tasks() { taskSystemTerm(); }
};

TNubiScript* load(const std::string& text) { return TNubiScript::fromText(nullptr, text.data(), text.size()); }

void drop(TNubiScript* s)
{
    TaskBase::kill(s);
    taskDeleteDead();
}

// A routine of 4000 simple statements (variable arithmetic, comparisons, branches).
std::string simpleRoutine()
{
    std::string text = ":main int a 1 int b 2 int c 0 ";
    for (int i = 0; i < 1000; ++i) text += "add c a b mul a a 1 if c > 0 set b 2 endif ";
    return text + "return";
}

void BM_ScriptSimpleStatements(benchmark::State& state)
{
    Tasks tasks;
    TNubiScript* s = load(simpleRoutine());
    s->runLabel("main");  // variables made once
    uint64_t statements = 0;
    const uint64_t allocationsBefore = memThreadAllocations();
    for (auto _ : state) {
        s->runLabel("main");
        statements += 4000 + 3;
    }
    state.counters["statements_per_s"] = benchmark::Counter(static_cast<double>(statements), benchmark::Counter::kIsRate);
    state.counters["allocations_per_statement"] =
        static_cast<double>(memThreadAllocations() - allocationsBefore) / static_cast<double>(statements ? statements : 1);
    drop(s);
}
BENCHMARK(BM_ScriptSimpleStatements);

void BM_ScriptLabelAtTheEndOf64KiB(benchmark::State& state)
{
    Tasks tasks;
    std::string text;
    while (text.size() < 64 * 1024 - 32) text += "SetKeyL SetKeyR 12 34 : step_";
    text += " :last return";
    TNubiScript* s = load(text);
    for (auto _ : state) benchmark::DoNotOptimize(s->runLabel("last"));
    drop(s);
}
BENCHMARK(BM_ScriptLabelAtTheEndOf64KiB)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
