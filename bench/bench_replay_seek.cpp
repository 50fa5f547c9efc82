// Seeking in a replay: a recorded match of two level-7 computer players is played back and a
// seek runs from the start of its first game to the end of it, as fast as the match manager
// lets a frame run. The counters give the game's length in ticks and the time the seek would
// take for an 18,000-tick game at the measured rate.

#include "match/InGameScene.h"
#include "match/MatchSettings.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/TaskBase.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using Nubi::Main::HeadlessScene;

void restartTasks()
{
    taskSystemTerm();
    taskSystemInit();
}

// Record a match of two computer players of a level; the replay block.
std::vector<uint8_t> recordComputerMatch(int level)
{
    restartTasks();
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    matchSetupLocal(1, 2, 2);
    for (int slot = 0; slot < 2; ++slot) {
        MatchEntry& e = matchSettings.entries[slot];
        if (!(e.slotFlags & kSlotComputerMask)) e.slotFlags = static_cast<uint16_t>(e.slotFlags | (1u << kSlotComputerShift));
        e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | 2);
        e.comFlags = static_cast<uint16_t>(level * 4);
    }
    matchSettings.matchKind = 0;
    matchSettings.entryScreen = 1;
    randSeed(4242);
    auto* scene = new HeadlessScene(nullptr);
    for (int f = 0; f < 200000 && !(scene->state == 16 && scene->menu.open); ++f) {
        taskManagerUpdate();
        taskDeleteDead();
    }
    std::vector<uint8_t> block;
    if (Nubi::Replay::Record* r = Nubi::Replay::Record::instance(); r && r->replayData())
        block.assign(r->replayData(), r->replayData() + r->replaySize());
    restartTasks();
    return block;
}

void BM_SeekAcrossAGame(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const std::vector<uint8_t> block = recordComputerMatch(level);
    if (block.empty()) {
        state.SkipWithError("no replay was recorded");
        return;
    }
    uint32_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restartTasks();
        matchSettings.matchKind = 3;
        Nubi::Replay::setReplayToPlay(block.data(), static_cast<uint32_t>(block.size()));
        auto* scene = new HeadlessScene(nullptr);
        Nubi::Replay::Player* player = Nubi::Replay::replayPlayer;
        // Up to the first frame of play.
        for (int f = 0; f < 100 && !(scene->getManager() && scene->getManager()->isRunning()); ++f) {
            taskManagerUpdate();
            taskDeleteDead();
        }
        state.ResumeTiming();
        player->requestSeek(0xFFFFFFFFu, 0);
        bool started = false;
        for (int f = 0; f < 100000; ++f) {
            taskManagerUpdate();
            taskDeleteDead();
            if (player->seekMode == Nubi::Replay::Player::kSeeking) started = true;
            if (started && player->seekMode != Nubi::Replay::Player::kSeeking) break;
        }
        state.PauseTiming();
        ticks = player->gameFrames;
        restartTasks();
        matchSettings.matchKind = 0;
        state.ResumeTiming();
    }
    state.counters["game_ticks"] = ticks;
    state.counters["seconds_per_18000_ticks"] =
        benchmark::Counter(ticks / 18000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SeekAcrossAGame)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
