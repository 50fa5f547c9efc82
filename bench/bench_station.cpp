// The broadcast station and the replay posting screen: a station frame at rest over a full
// list (CPU of one task pass, and the blocks left on the game's heaps, which must stay 0), a
// sort change (out, switch, in, back to rest), a posting frame at rest, and the posting
// screen's list build from 101 library headers. Run in the build folder, where the asset root
// is.

#include "../tests/ranking/StationEntries.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/InternetListObject.h"
#include "menu/MainMenuSeq.h"
#include "online/NetworkRadioManager.h"
#include "ranking/InternetToukouTask.h"
#include "ranking/NubinubiBSTask.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/PlayerTable.h"
#include "runtime/shell/ShellConnect.h"
#include "support/MenuHarness.h"
#include "BenchMenuFrame.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

NubinubiBSTask* stationAtRest(MenuHarness& harness)
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    playerTable.entries[0].game.noticeBits = NubinubiBSTask::kStationNoticeBit;
    const std::vector<ReplayListEntry> full = station_test::plainEntries(NetworkRadioManager::kStationEntries);
    station_test::installStation(full, full, full);
    auto* sequence = new MainMenuSeq(nullptr, 24);
    harness.adopt(sequence);
    NubinubiBSTask* station = nullptr;
    const bool rest = harness.runUntil(
        [&] {
            station = dynamic_cast<NubinubiBSTask*>(sequence->currentScreen());
            return station && station->stateNow() == NubinubiBSTask::kStationBrowse && station->tvRotationOn &&
                   station->openIndex < 0 && !station->list->animating;
        },
        900);
    harness.frames(240);  // every television has turned once or more
    return rest ? station : nullptr;
}

void BM_StationAtRest(benchmark::State& state)
{
    MenuHarness harness(SceneId::MenuReplayBrowser, SceneId::MainMenu);
    if (!stationAtRest(harness)) {
        state.SkipWithError("the station did not come to rest (run in the build folder)");
        return;
    }
    const long before = benchLiveBlocks();
    for (auto _ : state) benchMenuFrame();
    state.counters["blocks_left"] = double(benchLiveBlocks() - before);
    NetworkRadioManager::destroyInstance();
}
BENCHMARK(BM_StationAtRest)->Unit(benchmark::kMicrosecond);

// The frame a sort button is taken on: the list leaves, and the frames until it has come
// back are what the player waits through; measured here is the switch itself (state 4's
// entry: the new list's rows and details).
void BM_StationSortChange(benchmark::State& state)
{
    MenuHarness harness(SceneId::MenuReplayBrowser, SceneId::MainMenu);
    NubinubiBSTask* station = stationAtRest(harness);
    if (!station) {
        state.SkipWithError("the station did not come to rest (run in the build folder)");
        return;
    }
    for (auto _ : state) {
        station->pendingSortIndex = (station->sortIndex + 1) % NubinubiBSTask::kSorts;
        station->machine.setState(NubinubiBSTask::kStationSortIn);
        state.PauseTiming();
        station->machine.setState(NubinubiBSTask::kStationBrowse);
        state.ResumeTiming();
    }
    NetworkRadioManager::destroyInstance();
}
BENCHMARK(BM_StationSortChange)->Unit(benchmark::kMicrosecond);

// The library filled with 100 own replays (and the library's slot 0).
void fillLibrary(ExtSaveDataUtility* utility)
{
    station_test::EntrySpec e;
    std::vector<uint8_t> body = station_test::replayBody(e);
    for (int slot = 0; slot < ExtSaveDataUtility::kSlots && body.size() == ExtSaveDataUtility::kReplayBytes; ++slot) {
        body[16] = 0;
        body[32] = static_cast<uint8_t>(20 + slot % 7);
        body[35] = static_cast<uint8_t>(1 + slot % 28);
        body[37] = static_cast<uint8_t>(slot % 60);
        std::memcpy(utility->image + ExtSaveDataUtility::kIndexOffset + ExtSaveDataUtility::kHeaderBytes * size_t(slot),
                    body.data(), ExtSaveDataUtility::kHeaderBytes);
    }
}

InternetToukouTask* postingAtRest(MenuHarness& harness)
{
    std::memset(&playerTable, 0, sizeof playerTable);
    playerTable.count = 1;
    auto* sequence = new MainMenuSeq(nullptr, 25);
    harness.adopt(sequence);
    InternetToukouTask* posting = nullptr;
    const bool rest = harness.runUntil(
        [&] {
            if (ExtSaveDataUtility* u = ExtSaveDataUtility::instance()) u->update();
            posting = dynamic_cast<InternetToukouTask*>(sequence->currentScreen());
            return posting && posting->state == InternetToukouTask::kPostIdle && posting->inputEnabled &&
                   posting->inOutPending < 0 && !posting->rowAnimPending;
        },
        900);
    harness.frames(120);
    return rest ? posting : nullptr;
}

// The library of 100 own replays, a posting screen at rest over it, and `run` on it; the
// utility and the manager go afterwards.
template <typename Run>
void withPosting(benchmark::State& state, Run run)
{
    ExtSaveDataUtility* utility = ExtSaveDataUtility::create();
    if (!utility) {
        state.SkipWithError("no save-data utility");
        return;
    }
    fillLibrary(utility);
    {
        MenuHarness harness(SceneId::MenuReplayPosting, SceneId::MainMenu);
        InternetToukouTask* posting = postingAtRest(harness);
        if (!posting || posting->entryCount < 100)
            state.SkipWithError("the posting screen did not list the library (run in the build folder)");
        else
            run(posting);
    }
    NetworkRadioManager::destroyInstance();
    ExtSaveDataUtility::destroy();
}

void BM_PostingAtRest(benchmark::State& state)
{
    withPosting(state, [&](InternetToukouTask*) {
        const long before = benchLiveBlocks();
        for (auto _ : state) benchMenuFrame();
        state.counters["blocks_left"] = double(benchLiveBlocks() - before);
    });
}
BENCHMARK(BM_PostingAtRest)->Unit(benchmark::kMicrosecond);

void BM_PostingListBuild(benchmark::State& state)
{
    withPosting(state, [&](InternetToukouTask* posting) {
        for (auto _ : state) posting->buildReplayList();
        state.counters["entries"] = posting->entryCount;
    });
}
BENCHMARK(BM_PostingListBuild)->Unit(benchmark::kMicrosecond);

} // namespace

// The screens come from the shell's screen table, as in the game.
int main(int argc, char** argv)
{
    shellConnect();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
