// One match tick of a local match without computer players: the manager's lock-step over
// two or four players with their fields, queues, gauges, input sources and operators. The
// allocated-block counters show whether ticks leave blocks behind on the game's heap.

#include "BenchMatchSetup.h"

#include <cstddef>
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "runtime/Input.h"
#include "runtime/Memory.h"
#include "runtime/TaskBase.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

class SceneTask : public TaskBase {
public:
    SceneTask() : TaskBase(0, nullptr) {}
};

long allocatedBlocks() { return static_cast<long>(memHeapBlocks(0, nullptr, 0)) - static_cast<long>(memFreeList(0, nullptr, 0)); }

struct BenchMatch {
    BenchMatchParts parts;
    Nubi::Manager* manager = nullptr;

    void build(int players)
    {
        taskSystemInit();
        matchSetupLocal(1, players, 0);
        manager = benchBuildManager(new SceneTask(), parts, players);
        newGame();
    }

    void newGame()
    {
        benchStartGame(manager);
        // Warm up: the first pieces enter and every part has run once.
        for (int i = 0; i < 120; ++i) manager->update();
    }
};

void runTicks(benchmark::State& state, int players)
{
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    BenchMatch match;
    match.build(players);
    long before = allocatedBlocks();
    long grown = 0;
    for (auto _ : state) {
        if (!match.manager->isInPlay()) {
            state.PauseTiming();
            grown += allocatedBlocks() - before;
            match.newGame();
            before = allocatedBlocks();
            state.ResumeTiming();
        }
        match.manager->update();
    }
    grown += allocatedBlocks() - before;
    state.counters["blocks_left_behind"] = static_cast<double>(grown);
    taskSystemTerm();
}

// Not a timing: how many ticks changed the number of allocated blocks on the game's heap
// (a piece that lands becomes field objects, which is an allocation of the rules engine), and
// how many blocks were left behind per such tick.
void BM_MatchTickHeapChanges(benchmark::State& state)
{
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    BenchMatch match;
    match.build(static_cast<int>(state.range(0)));
    long changedTicks = 0, ticks = 0;
    for (auto _ : state) {
        if (!match.manager->isInPlay()) match.newGame();
        const long before = allocatedBlocks();
        match.manager->update();
        ++ticks;
        if (allocatedBlocks() != before) ++changedTicks;
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["ticks_changing_heap"] = static_cast<double>(changedTicks);
    taskSystemTerm();
}
BENCHMARK(BM_MatchTickHeapChanges)->Arg(2)->Arg(4)->Iterations(20000);

void BM_MatchTickTwoPlayers(benchmark::State& state) { runTicks(state, 2); }
BENCHMARK(BM_MatchTickTwoPlayers);

void BM_MatchTickFourPlayers(benchmark::State& state) { runTicks(state, 4); }
BENCHMARK(BM_MatchTickFourPlayers);

} // namespace

BENCHMARK_MAIN();
