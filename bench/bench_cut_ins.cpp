// Starting a cut-in in a match in play: the time of one chain cut-in start (scene player,
// picture replacement, layer list), with every archive or member the start looks up counted
// (it must read nothing), and the result windows' creation from a ready preload cache, with
// the synchronous archive opens it makes counted (it must make none).

#include "BenchMatchScene.h"

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/CutIn2P.h"
#include "presentation/ResultResourceCache.h"
#include "presentation/ResultWindowManager.h"
#include "platform/AssetReport.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "runtime/Scene.h"
#include "runtime/TaskBase.h"
#include "runtime/shell/ShellConnect.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// Counts the file lookups (archives, files, members) made while installed.
class ReadCounter : public AssetLookupRecorder {
public:
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Archive || l.kind == AssetLookupKind::File || l.kind == AssetLookupKind::Member) ++reads;
    }
    long reads = 0;
};

void frame()
{
    filePumpRequests();
    sceneSwitchStep();
    taskManagerUpdate();
    taskDeleteDead();
    drawListClearHeads();
}

// Scene 9 in play, its computers held.
bool startScene()
{
    benchSystemsUp();
    matchSetupLocal(1, 2, 2);
    if (!benchStartScene(SceneId::Match2P, frame)) return false;
    for (int slot = 0; slot < 2; ++slot)
        if (auto* p = Nubi::managerInstance->getMatchPlayer(slot)) p->setHalted(true);
    return true;
}

void stopScene() { benchSystemsDown(); }

void BM_ChainCutInStart(benchmark::State& state)
{
    if (!startScene() || !Nubi::P2P::cutIn2PInstance) {
        state.SkipWithError("scene 9 did not reach play");
        return;
    }
    Nubi::P2P::CutIn2P* cutIns = Nubi::P2P::cutIn2PInstance;
    Nubi::managerInstance->setProfileOption(true);
    ReadCounter counter;
    double worstMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        cutIns->clearSlot(0);
        assetLookupRecorder = &counter;
        timespec a{}, b{};
        clock_gettime(CLOCK_MONOTONIC, &a);
        state.ResumeTiming();
        cutIns->chainCutIn(0, 4, 5, 30);
        state.PauseTiming();
        clock_gettime(CLOCK_MONOTONIC, &b);
        assetLookupRecorder = nullptr;
        const double ms = static_cast<double>(b.tv_sec - a.tv_sec) * 1000.0 + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1.0e6;
        if (ms > worstMs) worstMs = ms;
        if (!cutIns->chainPlayer(0)) state.SkipWithError("no cut-in was shown");
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["file_reads"] = static_cast<double>(counter.reads);
    stopScene();
}
BENCHMARK(BM_ChainCutInStart)->Unit(benchmark::kMicrosecond);

void BM_ResultWindowsFromTheCache(benchmark::State& state)
{
    if (!startScene()) {
        state.SkipWithError("scene 9 did not reach play");
        return;
    }
    Nubi::P2P::ResultPreloadContext preload;
    Nubi::P2P::resultPreloadCharacter(matchSettings.entries[0].character, preload);
    long opens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* manager = new Nubi::P2P::ResultWindowManager(Nubi::Main::inGameScene);
        Nubi::P2P::ResultContext context;
        context.winnerCharacter = matchSettings.entries[0].character;
        context.setLength = 2;
        const int before = Nubi::P2P::resultSynchronousOpens();
        state.ResumeTiming();
        manager->start(2, context);
        state.PauseTiming();
        opens += Nubi::P2P::resultSynchronousOpens() - before;
        // The manager's teardown also lets the cache go: read it again for the next round.
        delete manager;
        frame();
        Nubi::P2P::resultPreloadCharacter(matchSettings.entries[0].character, preload);
        state.ResumeTiming();
    }
    state.counters["synchronous_opens"] = static_cast<double>(opens);
    stopScene();
}
BENCHMARK(BM_ResultWindowsFromTheCache)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

// The scene and screen tables the game's start hands over, before any benchmark runs.
const bool shellConnected = (shellConnect(), true);

BENCHMARK_MAIN();
