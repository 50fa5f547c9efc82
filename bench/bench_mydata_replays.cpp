// The replay library: building both lists from a store of 101 headers (at most 50 us), and a
// frame of the viewing screen at rest on the library page with the focus in a list of twenty
// replays (at most 1.0 ms of CPU; "blocks_left", the blocks left on the game's heaps after the
// frames, must stay 0). Run in the build folder, where the asset root is.

#include "menu/InternetTopMenuMemory.h"
#include "menu/OutgameTask.h"
#include "mydata/MydataKansyouTask.h"
#include "mydata/MydataKansyou_ReplayLists.h"
#include "mydata/MydataKansyou_Replay_Tab.h"
#include "online/NetworkRadioManager.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include "mydata/MydataKansyou_ReplayFixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using namespace replay_fixture;

// Slots 1-100 in use, own and everyone's replays mixed, dates spread over two years.
std::vector<FixtureReplay> library(int count)
{
    std::vector<FixtureReplay> list;
    for (int s = 1; s <= count; ++s) {
        FixtureReplay r;
        r.slot = s;
        r.origin = s % 2 == 0 ? 1 : 0;
        r.year = r.postYear = uint16_t(25 + s % 2);
        r.month = r.postMonth = uint16_t(1 + s * 7 % 12);
        r.day = r.postDay = uint16_t(1 + s * 13 % 28);
        r.hour = uint16_t(s % 24);
        r.minute = uint16_t(s * 17 % 60);
        r.players = uint8_t(1 + s % 4);
        for (int j = 0; j < r.players; ++j) r.playerList.push_back({u"PLAYER", uint8_t(j * 5), 0, uint8_t(j == 0)});
        r.flags = s % 5 == 0 ? mydata::replay::kFlagFavourite : 0;
        list.push_back(r);
    }
    return list;
}

void BM_BuildReplayLists(benchmark::State& state)
{
    ScopedReplayLibrary folder(libraryFile(library(100)));
    NetworkRadioManager store(nullptr, nullptr, nullptr);
    store.showAll = true;
    store.requestLocalHeaders();
    for (int frame = 0; frame < 100 && store.isBusy(); ++frame) {
        store.update();
        folder.utility->update();
    }
    if (store.getResult() != 1) {
        state.SkipWithError("the headers did not load");
        return;
    }
    mydata::replay::ReplayLibrary lists;
    lists.build(&store);
    for (auto _ : state) {
        lists.build(&store);
        benchmark::DoNotOptimize(lists.counts);
    }
    state.counters["own"] = lists.counts[0];
    state.counters["everyone"] = lists.counts[1];
    lists.clear();
}
BENCHMARK(BM_BuildReplayLists)->Unit(benchmark::kMicrosecond);

void BM_ViewingLibraryAtRest(benchmark::State& state)
{
    std::vector<FixtureReplay> replays = library(40);
    ScopedReplayLibrary folder(libraryFile(replays));
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    {
        MenuHarness harness(5, 2);
        harness.afterTasks = [&] { folder.utility->update(); };
        kansyouTabIndex = 0;
        auto* screen = new MydataKansyouTask(nullptr);
        harness.adopt(screen);
        auto* page = dynamic_cast<MydataKansyou_Replay_Tab*>(screen->replayTab);
        const bool rest = page && harness.runUntil(
                                      [&] {
                                          return screen->state == OutgameTask::kStateInput && !screen->pressPending &&
                                                 page->firstListShown && page->storageState == 1;
                                      },
                                      900);
        if (!rest) {
            state.SkipWithError("the screen did not come to rest (run in the build folder)");
            return;
        }
        // Into the list, three rows down, then every looping animation once round.
        for (uint32_t button : {OutgameTask::kButtonDecide, 0x80u, 0x80u, 0x80u}) {
            harness.hold(0, button);
            harness.frame();
            harness.release(0, button);
            harness.frames(30);
        }
        harness.frames(600);
        const long before = benchLiveBlocks();
        for (auto _ : state) {
            benchMenuFrame();
            folder.utility->update();
        }
        state.counters["blocks_left"] = double(benchLiveBlocks() - before);
        state.counters["rows"] = page->listCount;
    }
    mydata::replay::replayLibrary.clear();
    NetworkRadioManager::destroyInstance();
}
BENCHMARK(BM_ViewingLibraryAtRest)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
