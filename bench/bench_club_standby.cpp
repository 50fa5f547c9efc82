// The club standby room and the greeting picker, as CPU time per frame with the blocks taken
// from the game's heaps per frame (0 at rest): the room of two at rest (both members there,
// nothing sent), a greeting message through to the frame that shows its balloon, and the
// picker at rest waiting for a choice. The kit's matching object stands in for the link.
// Run in the build folder, where the asset root is.

#include <cstring>
#include <vector>

#include "graphic/Fade.h"
#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetStandbyGreeting.h"
#include "lobby/KitStandByMatching.h"
#include "lobby/StandbyPanelParts.h"
#include "ranking/InternetGreetingData.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

namespace {

using Room = InternetClubStandByTask;

void quietPlayer()
{
    std::memset(&playerTable, 0, sizeof playerTable);
    fadeLevel = 0.0f;
}

void countBlocks(benchmark::State& state, long before, int64_t frames)
{
    state.counters["blocks_per_frame"] =
        benchmark::Counter(static_cast<double>(benchLiveBlocks() - before) / static_cast<double>(frames ? frames : 1));
}

// The room's step before its scene is drawn (the countdown, the member panels, the digits).
void beforeDraw(Room* room) { room->onSceneDraw(room->scenePlayer); }

// A room of two, this cabinet the owner, settled.
Room* openRoom(MenuHarness& harness, lobby_test::KitStandByMatching& kit)
{
    quietPlayer();
    kit.linkTwo(0);
    auto* room = new Room(nullptr);
    // The frames here are not drawn: the room's before-draw step runs as a draw would.
    harness.afterTasks = [&kit, room] {
        kit.step();
        beforeDraw(room);
    };
    harness.adopt(room);
    if (!harness.runUntil([&] { return room->inputReady && room->roomState == Room::kRoom && !room->busy; }, 300))
        return nullptr;
    harness.frames(120);
    return room;
}

void BM_ClubStandByFrameAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    lobby_test::KitStandByMatching kit;
    Room* room = openRoom(harness, kit);
    if (!room) {
        state.SkipWithError("the room did not open (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    int64_t frames = 0;
    for (auto _ : state) {
        kit.step();
        benchMenuFrame();
        beforeDraw(room);
        ++frames;
    }
    countBlocks(state, before, frames);
}
BENCHMARK(BM_ClubStandByFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// From the peer's greeting message to the end of the frame that starts its balloon.
void BM_ClubStandByGreetingToBalloon(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    lobby_test::KitStandByMatching kit;
    Room* room = openRoom(harness, kit);
    if (!room) {
        state.SkipWithError("the room did not open (run in the build folder)");
        return;
    }
    InternetClubStandByMember* panel = room->member(1);
    standby::Message message;
    uint8_t bytes[standby::kMessageSize];
    uint32_t number = 0;
    for (auto _ : state) {
        message.second = number % 15 + 1;
        ++number;
        standby::writeMessage(message, bytes);
        kit.kit.deliver(1, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
        benchMenuFrame();
        beforeDraw(room);
        if (!panel->balloon.running()) {
            state.SkipWithError("the balloon did not start in the frame after its message");
            return;
        }
        state.PauseTiming();
        panel->balloon.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClubStandByGreetingToBalloon)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_GreetingPickerFrameAtRest(benchmark::State& state)
{
    MenuHarness harness(5, 25);
    quietPlayer();
    Internet::Greeting::InternetGreetingData list;
    auto* picker = new InternetStandbyGreeting(nullptr, &list);
    harness.adopt(picker);
    if (!harness.runUntil([&] { return picker->pickerState() == InternetStandbyGreeting::kChoose; }, 300)) {
        state.SkipWithError("the picker did not open (run in the build folder)");
        return;
    }
    harness.frames(60);
    const long before = benchLiveBlocks();
    int64_t frames = 0;
    for (auto _ : state) {
        benchMenuFrame();
        ++frames;
    }
    countBlocks(state, before, frames);
}
BENCHMARK(BM_GreetingPickerFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
