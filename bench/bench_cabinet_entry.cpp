// The cabinet entry: its construction (the five layout scenes, the dialogs, the texts) with
// the archives in the archive cache, all of it (the reads ahead on the reader threads
// included) as CPU time and the longest single frame of it as the frame thread sees it; and
// one frame at rest on the card-or-guest choice as CPU time, with the blocks the frames leave
// allocated (0 at rest). Run in the build folder, where the asset root is.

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

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Frames from the entry's creation until it has built what it reads ahead, paced at 60 a
// second as the game paces them (the reads run on the reader threads meanwhile), each given
// to `frame` with its wall-clock milliseconds; false when it never builds.
template <typename OnFrame>
bool openEntry(clVyn3Entry*& entry, OnFrame frame)
{
    auto timed = [&](auto work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        frame(std::chrono::duration<double, std::milli>(end - start).count());
        std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
    };
    timed([&] { entry = new clVyn3Entry(nullptr); });
    for (int i = 0; i < 2 * clVyn3Entry::kReadAheadFrames && !entry->built(); ++i) timed([] { benchMenuFrame(); });
    return entry->built();
}

bool warmEntry(benchmark::State& state)
{
    // A first entry brings the archives into the cache.
    clVyn3Entry* first = nullptr;
    const bool built = openEntry(first, [](double) {});
    const bool loaded = built && first->kardModeScene()->player();
    TaskBase::kill(first);
    benchMenuFrame();
    if (!loaded) state.SkipWithError("the layout did not load (run in the build folder)");
    return loaded;
}

void BM_EntryConstructionCached(benchmark::State& state)
{
    MenuHarness harness(25, 3);
    if (!warmEntry(state)) return;
    for (auto _ : state) {
        clVyn3Entry* entry = nullptr;
        openEntry(entry, [](double) {});
        state.PauseTiming();
        TaskBase::kill(entry);
        benchMenuFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EntryConstructionCached)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The longest frame of the entry's opening (its making, the waits for the reads ahead and
// its build, its textures made on the headless OpenGL device), wall clock: what a frame of
// the game thread takes at most while it opens.
// Counter: the frames it took.
void BM_EntryLongestOpeningFrame(benchmark::State& state)
{
    // The textures made on the headless OpenGL device as the game makes them.
    BenchDevice device;
    if (!device.open) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    MenuHarness harness(25, 3);
    if (!warmEntry(state)) return;
    double frames = 0;
    for (auto _ : state) {
        clVyn3Entry* entry = nullptr;
        double longest = 0;
        int count = 0;
        const bool built = openEntry(entry, [&](double ms) {
            longest = std::max(longest, ms);
            ++count;
        });
        state.SetIterationTime(longest / 1000.0);
        frames += count;
        TaskBase::kill(entry);
        benchMenuFrame();
        if (!built) {
            state.SkipWithError("the entry did not build");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) state.counters["frames"] = frames / n;
}
BENCHMARK(BM_EntryLongestOpeningFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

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
