// The player-icon composer and the greeting pictures: an icon code set again unchanged (no
// read, no allocation), one changed part (one member read and made into a texture), and one
// greeting balloon loaded as a texture from its file; the textures are made on the headless
// OpenGL device, as the game makes them. Run in the build folder, where the asset root is.

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "graphic/VramAllocator.h"
#include "menu/InternetMargeMyIcon.h"
#include "menu/InternetMyIconTask.h"
#include "ranking/InternetGreetingData.h"
#include "runtime/ResDat.h"
#include "support/HeadlessDevice.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <string>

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
    BenchDevice device;
    if (!device.open) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    MenuHarness harness(25, 3);
    InternetMyIconTask* task = iconTask();
    InternetMargeMyIcon* icon = task->icon(0);
    uint8_t code[3] = {40, 5, 6};
    icon->setIconCode(code);
    if (!icon->textures[2] || !icon->textures[2]->texture.width) {
        state.SkipWithError("the icon archive made no texture (run in the build folder)");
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
    BenchDevice device;
    if (!device.open) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    MenuHarness harness(25, 3);
    auto* owner = new TaskBase(1, nullptr);
    const char* path = Internet::Greeting::greetingBalloonPath(3);
    {
        auto* first = new ResTex(owner, path);
        const bool made = first->texture.width == 256;
        delete first;
        if (!made) {
            state.SkipWithError("the balloon made no texture (run in the build folder)");
            TaskBase::kill(owner);
            benchMenuFrame();
            return;
        }
    }
    for (auto _ : state) {
        // The record goes with the texture, so every load reads the file again.
        auto* balloon = new ResTex(owner, path);
        benchmark::DoNotOptimize(balloon->texture.width);
        delete balloon;
    }
    TaskBase::kill(owner);
    benchMenuFrame();
}
BENCHMARK(BM_GreetingBalloonLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
