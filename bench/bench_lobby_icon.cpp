// The player-icon composer and the greeting pictures: an icon code set again unchanged (no
// read, no allocation), one changed part (one member read and made into a texture), and one
// greeting balloon loaded as a texture from its file. Run in the build folder, where the
// asset root is.

#include "graphic/ResTex.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconTask.h"
#include "ranking/InternetGreetingData.h"
#include "runtime/ResDat.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

// A task with one self-drawn slot of size M.
InternetMyIconTask* iconTask()
{
    auto* task = new InternetMyIconTask(nullptr);
    InternetMyIconEntry entry;
    task->setup(&entry, 1);
    return task;
}

void BM_IconCodeUnchanged(benchmark::State& state)
{
    MenuHarness harness(25, 3);
    InternetMyIconTask* task = iconTask();
    InternetMargeMyIcon* icon = task->icon(0);
    const uint8_t code[3] = {40, 5, 6};
    icon->setIconCode(code);
    if (!icon->textures[0]) {
        state.SkipWithError("the icon archive did not load (run in the build folder)");
        TaskBase::kill(task);
        benchMenuFrame();
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) {
        icon->setIconCode(code);
        benchmark::DoNotOptimize(icon->loaded);
    }
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
    TaskBase::kill(task);
    benchMenuFrame();
}
BENCHMARK(BM_IconCodeUnchanged);

// The frame alternates between two numbers, so every call reads one member and makes one
// texture of it.
void BM_IconOneChangedPart(benchmark::State& state)
{
    MenuHarness harness(25, 3);
    InternetMyIconTask* task = iconTask();
    InternetMargeMyIcon* icon = task->icon(0);
    uint8_t code[3] = {40, 5, 6};
    icon->setIconCode(code);
    if (!icon->textures[2]) {
        state.SkipWithError("the icon archive did not load (run in the build folder)");
        TaskBase::kill(task);
        benchMenuFrame();
        return;
    }
    for (auto _ : state) {
        code[2] = code[2] == 6 ? 7 : 6;
        icon->setIconCode(code);
    }
    TaskBase::kill(task);
    benchMenuFrame();
}
BENCHMARK(BM_IconOneChangedPart)->Unit(benchmark::kMicrosecond);

// A greeting balloon as the standby rooms load it: the file read and the texture made.
void BM_GreetingBalloonLoad(benchmark::State& state)
{
    MenuHarness harness(25, 3);
    auto* owner = new TaskBase(1, nullptr);
    const char* path = Internet::Greeting::greetingBalloonPath(3);
    {
        const RefPtr<ResDat> file(resDatGetFile(path, 0));
        if (!file->data) {
            state.SkipWithError("the balloon is missing (run in the build folder)");
            TaskBase::kill(owner);
            return;
        }
    }
    for (auto _ : state) {
        // The record goes with the texture, so every load reads the file again.
        delete new ResTex(owner, path);
    }
    TaskBase::kill(owner);
    benchMenuFrame();
}
BENCHMARK(BM_GreetingBalloonLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
