// Building the replay battle history (events, rows, columns) from a full event log of
// 65,535 entries: the work of each (re)start of a replay's playback. And the timeline layout
// redone on every cursor move and scroll step: 52 boxes at most, as data and as drawn (the
// latter on the headless device: run from the build folder, whose asset root holds the layout).

#include "graphic/Graphic.h"
#include "match/MatchSetup.h"
#include "presentation/BattleHistoryLayout.h"
#include "presentation/BattleHistoryTimeline.h"
#include "presentation/ReplayBattleHistory.h"
#include "runtime/TaskBase.h"
#include "support/HeadlessDevice.h"
#include "support/UiDrawEnvironment.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> fullLog()
{
    constexpr uint32_t kCount = 65535;
    std::vector<uint8_t> region(size_t(kCount) * 8 + 4);
    for (uint32_t i = 0; i < kCount; ++i) {
        // A mix of every kind for two players, a few frames apart.
        const uint64_t w = uint64_t(3 + i % 7) | uint64_t(i % 60) << 13 | uint64_t(i % 8) << 27 | uint64_t(i & 1) << 30 |
                           uint64_t(i % 19) << 32 | uint64_t(i % 31) << 39 | uint64_t(i % 9) << 44;
        const size_t at = region.size() - 4 - 8 * (size_t(i) + 1);
        for (int b = 0; b < 8; ++b) region[at + size_t(b)] = static_cast<uint8_t>(w >> (8 * b));
    }
    region[region.size() - 4] = 0xFF;
    region[region.size() - 3] = 0xFF;
    region[region.size() - 2] = 7;
    return region;
}

void BM_BattleHistoryClear65535(benchmark::State& state)
{
    const std::vector<uint8_t> region = fullLog();
    Nubi::P2P::ReplayBattleHistory history;
    for (auto _ : state) {
        history.build(region.data(), region.size(), 2);
        benchmark::DoNotOptimize(history.columns().size());
    }
}
BENCHMARK(BM_BattleHistoryClear65535)->Unit(benchmark::kMillisecond);

// Four players each with a long run of joined events at the same moments: every layout
// fills all 52 boxes.
std::vector<uint8_t> crowdedLog()
{
    constexpr uint32_t kCount = 400;
    std::vector<uint8_t> region(size_t(kCount) * 8 + 4);
    for (uint32_t i = 0; i < kCount; ++i) {
        const uint32_t player = i % 4;
        const uint64_t delta = i < 4 ? 100 : (i % 8 < 4 ? 0 : 60);
        const uint64_t w = delta | uint64_t(20 + i % 40) << 13 | uint64_t(7) << 27 | uint64_t(player) << 30;
        const size_t at = region.size() - 4 - 8 * (size_t(i) + 1);
        for (int b = 0; b < 8; ++b) region[at + size_t(b)] = static_cast<uint8_t>(w >> (8 * b));
    }
    region[region.size() - 4] = static_cast<uint8_t>(kCount);
    region[region.size() - 3] = static_cast<uint8_t>(kCount >> 8);
    region[region.size() - 2] = 7;
    return region;
}

void BM_BattleHistoryLayout52(benchmark::State& state)
{
    const std::vector<uint8_t> region = crowdedLog();
    Nubi::P2P::ReplayBattleHistory history;
    history.build(region.data(), region.size(), 4);
    const int middle = static_cast<int>(history.columns().size()) / 2;
    history.scrollPosition = history.columns()[size_t(middle)].x;
    Nubi::P2P::BattleHistoryLayout layout;
    layout.make(history, middle, middle - 1, 4);
    if (layout.used != Nubi::P2P::BattleHistoryLayout::kMaxRows) state.SkipWithError("the layout does not fill 52 boxes");
    for (auto _ : state) {
        layout.make(history, middle, middle - 1, 4);
        benchmark::DoNotOptimize(layout.used);
    }
}
BENCHMARK(BM_BattleHistoryLayout52)->Unit(benchmark::kMicrosecond);

// The same layout put on the drawn timeline: 52 box layers posed, 104 texts typed and placed.
void BM_BattleHistoryTimelineLayout52(benchmark::State& state)
{
    headlessSelectOffscreenDriver();
    std::string reason;
    if (!headlessOpenDevice(&reason) || !Graphic::create()) {
        state.SkipWithError("no headless OpenGL device");
        return;
    }
    uiDrawEnvironmentUp();
    taskSystemInit();
    matchSetupSolo(1, 2);
    const std::vector<uint8_t> region = crowdedLog();
    Nubi::P2P::ReplayBattleHistory history;
    history.build(region.data(), region.size(), 4);
    const int middle = static_cast<int>(history.columns().size()) / 2;
    history.scrollPosition = history.columns()[size_t(middle)].x;
    auto* owner = new TaskBase(1, nullptr);
    auto* timeline = new Nubi::P2P::BattleHistoryTimeline(owner);
    timeline->open(history, middle, 4);
    if (!timeline->hasScene()) state.SkipWithError("the history layout is missing (run from the build folder)");
    for (auto _ : state) {
        timeline->layout(history, middle, middle - 1);
        benchmark::DoNotOptimize(timeline->usedTexts());
    }
    taskSystemTerm();
    uiDrawEnvironmentDown();
    Graphic::destroy();
    headlessCloseDevice();
}
BENCHMARK(BM_BattleHistoryTimelineLayout52)->Unit(benchmark::kMicrosecond);

// The whole 65,535-entry log with the cursor in the middle: the window's group links are
// followed through the long history.
void BM_BattleHistoryLayoutFullLog(benchmark::State& state)
{
    const std::vector<uint8_t> region = fullLog();
    Nubi::P2P::ReplayBattleHistory history;
    history.build(region.data(), region.size(), 2);
    const int middle = static_cast<int>(history.columns().size()) / 2;
    history.scrollPosition = history.columns()[size_t(middle)].x;
    Nubi::P2P::BattleHistoryLayout layout;
    for (auto _ : state) {
        layout.make(history, middle, middle - 1, 2);
        benchmark::DoNotOptimize(layout.used);
    }
}
BENCHMARK(BM_BattleHistoryLayoutFullLog)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
