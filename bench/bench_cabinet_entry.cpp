// The cabinet entry: its construction (the five layout scenes, the dialogs, the texts) with
// the archives in the archive cache, and one frame at rest on the card-or-guest choice as CPU
// time, with the blocks the frames leave allocated (0 at rest). Run in the build folder,
// where the asset root is.

#include "cabinet/Vyn3CreditFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardModeFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardPlInfoFlitmarkPrjScene.h"
#include "cabinet/Vyn3KardReadFlitmarkPrjScene.h"
#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"
#include "cabinet/clVyn3Entry.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "platform/vyn/Vyn.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EntryConstructionCached(benchmark::State& state)
{
    MenuHarness harness(25, 3);
    // A first entry brings the archives into the cache.
    auto* first = new clVyn3Entry(nullptr);
    if (!first->kardModeScene()->player()) {
        state.SkipWithError("the layout did not load (run in the build folder)");
        return;
    }
    TaskBase::kill(first);
    benchMenuFrame();
    for (auto _ : state) {
        auto* entry = new clVyn3Entry(nullptr);
        state.PauseTiming();
        TaskBase::kill(entry);
        benchMenuFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EntryConstructionCached)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The five layout scenes alone, from the cached archive.
void BM_EntryFiveScenesCached(benchmark::State& state)
{
    MenuHarness harness(25, 3);
    auto* owner = new clVyn3Entry(nullptr);
    Vyn3KardModeFlitmarkPrjScene kardMode;
    Vyn3KardReadFlitmarkPrjScene kardRead;
    Vyn3KardPlInfoFlitmarkPrjScene plInfo;
    Vyn3MatchModeFlitmarkPrjScene matchMode;
    Vyn3CreditFlitmarkPrjScene credit;
    for (auto _ : state) {
        const uint32_t archive = fileOpenArchive(clVyn3Entry::kArchive, 0, true);
        kardMode.load(owner, "vyn3_kard_or_guest", archive, 0, 1);
        kardRead.load(owner, "vyn3_kard_read", archive, 4, 5);
        plInfo.load(owner, "vyn3_kard_player_info", archive, 2, 3);
        matchMode.load(owner, "vyn3_zenkoku_tennai", archive, 8, 9);
        credit.load(owner, "vyn3_payment", archive, 6, 7);
        fileCloseArchive(archive);
        state.PauseTiming();
        if (!kardMode.player()) {
            state.SkipWithError("the layout did not load (run in the build folder)");
            break;
        }
        kardMode.unload();
        kardRead.unload();
        plInfo.unload();
        matchMode.unload();
        credit.unload();
        benchMenuFrame();
        state.ResumeTiming();
    }
    TaskBase::kill(owner);
}
BENCHMARK(BM_EntryFiveScenesCached)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_EntryFrameAtRest(benchmark::State& state)
{
    MenuHarness harness(25, 3);
    fadeLevel = 0.0f;
    auto* entry = new clVyn3Entry(nullptr);
    harness.adopt(entry);
    if (!harness.runUntil([&] { return entry->state() == clVyn3Entry::kChooseKard && entry->kardModeScene()->isIdle(); },
                          300)) {
        state.SkipWithError("the entry did not reach its first choice");
        return;
    }
    harness.frames(120);
    const long blocksBefore = benchLiveBlocks();
    for (auto _ : state) {
        Core_execute();
        benchMenuFrame();
    }
    state.counters["blocks_left"] = benchmark::Counter(static_cast<double>(benchLiveBlocks() - blocksBefore));
}
BENCHMARK(BM_EntryFrameAtRest)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
