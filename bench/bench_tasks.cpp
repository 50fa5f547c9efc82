#include "runtime/TaskBase.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kTaskCount = 10000;

// A task with the least work an update can do.
class CounterTask : public TaskBase {
public:
    CounterTask(int group, TaskBase* parent) : TaskBase(group, parent) {}
    void update() override { ++updates; }
    uint32_t updates = 0;
};

// One task pass over 10,000 live tasks spread across the twelve groups.
void updateTenThousandTasks(benchmark::State& state)
{
    taskSystemInit();
    auto* root = new CounterTask(0, nullptr);
    for (int i = 1; i < kTaskCount; ++i) new CounterTask(i % kTaskGroupCount, root);
    for (auto _ : state) {
        taskManagerUpdate();
        taskDeleteDead();
    }
    benchmark::DoNotOptimize(root->updates);
    state.SetItemsProcessed(state.iterations() * kTaskCount);
    taskSystemTerm();
}
BENCHMARK(updateTenThousandTasks)->Unit(benchmark::kMicrosecond);

// Kill a 10,000-task subtree, then the pass that moves it to the dead list and the
// end-of-frame deletion. `fanOut` children per task: 0 makes every task a child of the root.
void killAndDeleteSubtree(benchmark::State& state)
{
    const int fanOut = static_cast<int>(state.range(0));
    taskSystemInit();
    std::vector<TaskBase*> tasks;
    tasks.reserve(kTaskCount);
    for (auto _ : state) {
        state.PauseTiming();
        tasks.clear();
        tasks.push_back(new CounterTask(0, nullptr));
        for (int i = 1; i < kTaskCount; ++i) {
            TaskBase* parent = fanOut ? tasks[(i - 1) / fanOut] : tasks[0];
            tasks.push_back(new CounterTask(i % kTaskGroupCount, parent));
        }
        state.ResumeTiming();

        TaskBase::kill(tasks[0]);
        taskManagerUpdate();
        taskDeleteDead();
    }
    taskSystemTerm();
}
BENCHMARK(killAndDeleteSubtree)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
