// Seeking in a replay: a recorded match of computer players is played back and a seek runs
// from the start of its first game to the end of it, as fast as the match manager lets a frame
// run. The cases are (computer strength, level the players apply, rule, seed, players): the
// first two are short games of strength-3 and strength-7 computers; the last is the longest
// game found among weak computers on the slowest level (over 14,000 ticks of real play). The
// counters give the game's length in ticks and the time a seek across 18,000 ticks takes at
// the measured rate.

#include "match/InGameScene.h"
#include "match/MatchSetup.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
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

// Record a match of computer players of a strength on an applied level; the replay block.
std::vector<uint8_t> recordComputerMatch(int level, int applied, int rule, uint32_t seed, int count)
{
    restartTasks();
    std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
    matchSetupLocal(rule, count, count);
    for (int slot = 0; slot < count; ++slot) {
        MatchEntry& e = matchSettings.entries[slot];
        if (!(e.slotFlags & kSlotComputerMask)) e.slotFlags = static_cast<uint16_t>(e.slotFlags | (1u << kSlotComputerShift));
        e.slotFlags = static_cast<uint16_t>((e.slotFlags & ~kSlotKindMask) | applied);
        e.comFlags = static_cast<uint16_t>(level * 4);
    }
    matchSettings.matchKind = MatchKind::Ordinary;
    matchSettings.entryScreen = 1;
    randSeed(seed);
    auto* scene = new HeadlessScene(nullptr);
    for (int f = 0; f < 200000 && !(scene->state == Nubi::Main::SceneState::Menu && scene->menu.open); ++f) {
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
    const std::vector<uint8_t> block = recordComputerMatch(level, static_cast<int>(state.range(1)),
        static_cast<int>(state.range(2)), static_cast<uint32_t>(state.range(3)), static_cast<int>(state.range(4)));
    if (block.empty()) {
        state.SkipWithError("no replay was recorded");
        return;
    }
    uint32_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restartTasks();
        matchSettings.matchKind = MatchKind::Replay;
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
        matchSettings.matchKind = MatchKind::Ordinary;
        state.ResumeTiming();
    }
    state.counters["game_ticks"] = ticks;
    state.counters["seconds_per_18000_ticks"] =
        benchmark::Counter(ticks / 18000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_SeekAcrossAGame)
    ->Args({3, 2, 1, 4242, 2})
    ->Args({7, 2, 1, 4242, 2})
    ->Args({1, 0, 1, 47, 3})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
