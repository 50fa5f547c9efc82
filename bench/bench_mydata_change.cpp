// The frame that makes the my-data menu in the change into my data: the screen built (its
// layout archive and textures, its texts, the menu music and effects) and its first frame run,
// the textures made on the headless OpenGL device as the game makes them. The first build of
// a run finds nothing of my data in the archive cache (a player's first visit), the later ones
// find it there (a player coming back): counters "first_ms" and "again_ms". The frames of the
// change around it (the online top's press and going-out, the menu's coming-in) are counted
// by the online top's tests; a change takes those frames at 60 a second plus what this frame
// takes beyond its period. Run in the build folder, where the asset root is.

#include "graphic/Graphic.h"
#include "graphic/VramAllocator.h"
#include "menu/InternetTopMenuMemory.h"
#include "mydata/MydataMenuTask.h"
#include "online/NetworkRadioManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/TaskBase.h"
#include "runtime/TrophySystem.h"
#include "runtime/UserIdManager.h"
#include "support/HeadlessDevice.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// The player's data and the services the my-data menu asks.
struct Player {
    Player()
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.count = 1;
        playerTable.entries[0].net.rating = 2100;
        users.initialize();
        saved = userIdManager;
        userIdManager = &users;
        TrophySystem::destroy();
        TrophySystem::create();
    }
    ~Player()
    {
        TrophySystem::destroy();
        userIdManager = saved;
        NetworkRadioManager::destroyInstance();
        radioManagerOwnedByMenu = 0;
    }
    UserIdManagerWin users;
    UserIdManager* saved = nullptr;
};

void BM_MydataMenuSetUpFrame(benchmark::State& state)
{
    BenchDevice device;
    if (!device.open) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    Player player;
    MenuHarness harness(5, 25);
    double firstMs = 0, againMs = 0;
    int builds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* screen = new MydataMenuTask(nullptr);
        harness.adopt(screen);
        benchMenuFrame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        (builds++ == 0 ? firstMs : againMs) = ms;
        if (!screen->scenePlayer) {
            state.SkipWithError("the my-data layout did not load (run in the build folder)");
            return;
        }
        state.PauseTiming();
        TaskBase::kill(screen);
        benchMenuFrame();
        benchMenuFrame();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = firstMs;
    if (builds > 1) state.counters["again_ms"] = againMs;
}
BENCHMARK(BM_MydataMenuSetUpFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
