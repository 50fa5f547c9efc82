// Costs of the runtime's small building blocks: the clock, the arctangents, a tuning-value
// lookup and one worker round trip.
#include "runtime/Clock.h"
#include "runtime/MathUtil.h"
#include "runtime/ParameterEditor.h"
#include "runtime/Thread.h"

#include <benchmark/benchmark.h>

namespace {

void BM_MsClock(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(msClock());
}
BENCHMARK(BM_MsClock);

// The first argument climbs from -37 in steps of 0.37 until it passes 37, then starts again, about
// 200 values a sweep. The second stays at 11, so the angles cover both signs of the first
// argument.
template <typename F>
void runAngles(benchmark::State& state, F angle)
{
    float p = -37.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(angle(p, 11.0f));
        p = p > 37.0f ? -37.0f : p + 0.37f;
    }
}

void BM_Atan2Angle16(benchmark::State& state) { runAngles(state, mathAtan2Angle16); }
void BM_Atan2Angle256f(benchmark::State& state) { runAngles(state, mathAtan2Angle256f); }
void BM_Atan2Angle65536(benchmark::State& state) { runAngles(state, mathAtan2Angle65536); }
BENCHMARK(BM_Atan2Angle16);
BENCHMARK(BM_Atan2Angle256f);
BENCHMARK(BM_Atan2Angle65536);

void BM_ParamLookupLast(benchmark::State& state)
{
    ParamEdit::ParameterEditor editor;
    editor.build();
    for (auto _ : state) {
        int value = 0;
        benchmark::DoNotOptimize(editor.lookupInt("numOjamaForFieldDamage", &value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParamLookupLast);

// The work is empty, so only the hand-over is timed. The destructor stops the thread here because
// the run override is gone once the base destructor begins.
class EmptyWorker : public Thread::ThreadObj {
public:
    ~EmptyWorker() override { stop(); }

protected:
    void run() override {}
};

void BM_KickAndWaitIdle(benchmark::State& state)
{
    EmptyWorker worker;
    worker.start();
    for (auto _ : state) {
        worker.kick();
        worker.waitIdle();
    }
}
// Real time is used because part of each round trip passes on the worker thread, which the calling
// thread's CPU time would miss.
BENCHMARK(BM_KickAndWaitIdle)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
