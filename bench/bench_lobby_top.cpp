// The online top menu: a frame at rest after its panels came in (the CPU time of one task
// pass and the blocks left on the game's heaps, which must stay 0), and a 5000-frame walk
// through it (cursor moves, the sign-in check, the disconnect question answered "no"), with
// the online test kit standing for the service. Run in the build folder, where the asset
// root is.

#include "lobby/InternetMenuTask.h"
#include "menu/InternetTopMenuMemory.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "support/ScriptedNetworkManager.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The kit's service connected, a returning player, and the menu at rest; null when it did
// not get there.
InternetMenuTask* menuAtRest(MenuHarness& harness, support::ScriptedNetworkManager& network)
{
    if (!network.connect(NetworkManager::kConnectionInternet)) return nullptr;
    for (int i = 0; i < 10 && network.phase != NetworkManager::kPhaseRunning; ++i) network.update();
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.entries[0].game.noticeBits = InternetMenuTask::kNoticeBit;
    internetMenuLastCursor = 0;
    auto* menu = static_cast<InternetMenuTask*>(CreateInternetMenuScene(nullptr));
    harness.adopt(menu);
    const bool rest = harness.runUntil(
        [&] { return menu->state == OutgameTask::kStateInput && menu->inputEnabled && !menu->pressPending; }, 600);
    // One more pass of every looping panel, so nothing is made for the first time later.
    harness.frames(120);
    return rest ? menu : nullptr;
}

void BM_OnlineTopMenuAtRest(benchmark::State& state)
{
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed(&network);
    MenuHarness harness(19, 5);
    if (!menuAtRest(harness, network)) {
        state.SkipWithError("the top menu did not come to rest (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) {
        benchMenuFrame();
        network.update();
    }
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
}
BENCHMARK(BM_OnlineTopMenuAtRest)->Unit(benchmark::kMicrosecond);

// 5000 frames of a player at the top menu: a key every 20 frames from a fixed round.
void BM_OnlineTopMenuWalk(benchmark::State& state)
{
    support::ScriptedNetworkManager network;
    support::ScopedNetworkManager installed(&network);
    MenuHarness harness(19, 5);
    InternetMenuTask* menu = menuAtRest(harness, network);
    if (!menu) {
        state.SkipWithError("the top menu did not come to rest (run in the build folder)");
        return;
    }
    // Right, down, left, up, decide on the sign-in check's panel or another, back then "no".
    static constexpr uint32_t kRound[] = {0x10, 0x80, 0x20, 0x40, 0x10, 0x2, 0x1, 0x80, 0x20};
    for (auto _ : state) {
        for (int frame = 0; frame < 5000; ++frame) {
            const uint32_t key = frame % 20 == 0 ? kRound[(frame / 20) % (sizeof kRound / sizeof kRound[0])] : 0;
            // Decide answers the question ("no") or runs the sign-in check, which stays;
            // on a panel that leads elsewhere it becomes a cursor move.
            const bool stays = menu->openIndex >= 0 || menu->cursor == InternetMenuTask::kPanelKakunin;
            harness.hold(0, key == 0x1 && !stays ? 0x80 : key);
            harness.frame();
            harness.release(0, 0xff);
        }
    }
}
BENCHMARK(BM_OnlineTopMenuWalk)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
