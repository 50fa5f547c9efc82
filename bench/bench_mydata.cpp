// The my-data screens: a frame at rest of the my-data menu, the records page and a trophy
// page (the CPU time of one task pass and the blocks left on the game's heaps after it, which
// must stay 0), and a switch to a trophy page (fourteen panels and three texts made ready).
// Run in the build folder, where the asset root is.

#include "mydata/MydataMenuTask.h"
#include "mydata/MydataSeisekiTask.h"
#include "menu/InternetTopMenuMemory.h"
#include "online/NetworkRadioManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdManager.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The player's data with a few trophies, and the services the records screen asks.
struct Player {
    Player()
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        playerTable.entries[0].net.rating = 2100;
        playerTable.entries[0].net.league = 4;
        for (int id : {0, 3, 4, 16}) playerTable.entries[0].game.trophyDates[id] = 7 | 9 << 6 | 5 << 11 | 3 << 16 | 19 << 20;
        users.initialize();
        saved = userIdManager;
        userIdManager = &users;
        TrophySystem::destroy();
        TrophySystem::create();
        trophySuspended = false;
        trophyChanged = true;
    }
    ~Player()
    {
        TrophySystem::destroy();
        trophySuspended = true;
        userIdManager = saved;
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
    }
    UserIdManagerWin users;
    UserIdManager* saved = nullptr;
};

template <class Screen>
Screen* atRest(MenuHarness& harness)
{
    auto* screen = new Screen(nullptr);
    harness.adopt(screen);
    const bool rest =
        harness.runUntil([&] { return screen->state == OutgameTask::kStateInput && !screen->pressPending; }, 600);
    // 600 idle frames: every looping animation has passed, nothing is made for the first time later.
    harness.frames(600);
    return rest ? screen : nullptr;
}

template <class Screen>
void restingFrames(benchmark::State& state, void (*prepare)(Screen*, MenuHarness&))
{
    Player player;
    MenuHarness harness(5, 2);
    Screen* screen = atRest<Screen>(harness);
    if (!screen) {
        state.SkipWithError("the screen did not come to rest (run in the build folder)");
        return;
    }
    if (prepare) prepare(screen, harness);
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}

void BM_MydataMenuAtRest(benchmark::State& state) { restingFrames<MydataMenuTask>(state, nullptr); }
BENCHMARK(BM_MydataMenuAtRest)->Unit(benchmark::kMicrosecond);

void BM_RecordsPageAtRest(benchmark::State& state) { restingFrames<MydataSeisekiTask>(state, nullptr); }
BENCHMARK(BM_RecordsPageAtRest)->Unit(benchmark::kMicrosecond);

void BM_TrophyPageAtRest(benchmark::State& state)
{
    restingFrames<MydataSeisekiTask>(state, [](MydataSeisekiTask* screen, MenuHarness& harness) {
        screen->switchTab(true);
        harness.frames(600);
    });
}
BENCHMARK(BM_TrophyPageAtRest)->Unit(benchmark::kMicrosecond);

// Around the four pages: each switch closes a page and makes the next one ready (its panels'
// pictures and, on a trophy page, its three texts), with the frame that follows it.
// "per_switch" is the time of one switch and its frame; a switch must take at most 0.5 ms.
void BM_SwitchPages(benchmark::State& state)
{
    Player player;
    MenuHarness harness(5, 2);
    MydataSeisekiTask* screen = atRest<MydataSeisekiTask>(harness);
    if (!screen) {
        state.SkipWithError("the screen did not come to rest (run in the build folder)");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < MydataSeisekiTask::kTabs; ++i) {
            screen->switchTab(true);
            // The frame after it: the closed page's texts go, the draw lists are emptied.
            benchMenuFrame();
        }
    }
    state.counters["per_switch"] = benchmark::Counter(double(MydataSeisekiTask::kTabs),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwitchPages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
