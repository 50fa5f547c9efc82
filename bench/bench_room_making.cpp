// The room making screen: one rule step on a rule that moves between its text entry and its
// numbers, so the page and the info panel are rebuilt every time (the CPU time of one step and
// the blocks left on the game's heaps, which must stay 0 while editing), and a frame at rest.
// Run in the build folder, where the asset root is.

#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetRoomMakingTask.h"
#include "menu/RoomRuleTable.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void press(MenuHarness& h, uint32_t bits)
{
    h.hold(0, bits);
    h.frame();
    h.release(0, bits);
    h.frames(20);
}

// The screen past its options popup with the focus on the start level's button (rule 4);
// null when it did not get there.
InternetRoomMakingTask* editingStartLevel(MenuHarness& h)
{
    std::memset(&playerTable, 0, sizeof playerTable);
    clubRuleFamily = 1;
    roomSettingsSaved = false;
    auto* s = new InternetRoomMakingTask(nullptr, nullptr);
    h.adopt(s);
    if (!h.runUntil([&] { return s->openIndex == InternetRoomMakingTask::kPopupOptions && s->inputEnabled; }, 600))
        return nullptr;
    h.frames(30);
    press(h, 0x1);
    press(h, 0x1);
    if (!h.runUntil([&] { return s->makingState == InternetRoomMakingTask::kEditing && s->openIndex < 0 && s->inputEnabled; },
                    600))
        return nullptr;
    for (int32_t kind : {2, 3})
        for (int32_t n = 0; n < 5; ++n) {
            const int32_t row = roomRuleFindPageRow(0, kind, n);
            if (row < 0 || roomRuleTable[roomRuleRows[row].entry].id != 4) continue;
            while (s->panel != (kind == 2 ? 0 : 2)) press(h, 0x10);
            while (s->cursors[s->panel] != n) press(h, 0x80);
            h.frames(120);
            return s;
        }
    return nullptr;
}

void BM_RoomMakingRuleStep(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    InternetRoomMakingTask* s = editingStartLevel(harness);
    if (!s) {
        state.SkipWithError("the room making screen did not come to editing (run in the build folder)");
        return;
    }
    // One step each way first, so nothing is made for the first time later.
    s->changeRuleValue(true);
    s->changeRuleValue(false);
    const long before = benchLiveBlocks();
    bool up = true;
    for (auto _ : state) {
        // Up from the text entry onto the numbers, down from their minimum back onto it.
        benchmark::DoNotOptimize(s->changeRuleValue(up));
        up = !up;
    }
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}
BENCHMARK(BM_RoomMakingRuleStep)->Unit(benchmark::kMicrosecond);

void BM_RoomMakingAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    if (!editingStartLevel(harness)) {
        state.SkipWithError("the room making screen did not come to editing (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}
BENCHMARK(BM_RoomMakingAtRest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
