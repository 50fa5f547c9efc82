#include <cstddef>
#include "match/NubiManager.h"
#include "rules/GameMode.h"
#include "rules/NubiFieldBase.h"
#include "rules/OjamaGauge.h"
#include "rules/RuleTables.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"
#include "runtime/TaskBase.h"

#include <benchmark/benchmark.h>

namespace {

class SceneTask : public TaskBase {
public:
    SceneTask() : TaskBase(0, nullptr) {}
};

// A player with score and gauge, and its field, on a fresh task tree.
struct Bench {
    Bench()
        : player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord()),
          score(nullptr, &player),
          gauge(nullptr, &player, true, 0)
    {
        taskSystemInit();
        scene = new SceneTask();
        manager = new Nubi::Manager(scene, 1, 2);
        player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
        player.score = &score;
        player.gauges[0] = &gauge;
        field = new Nubi::Field::NubiFieldBase(scene, &player, 6, 12);
        player.field = field;
        manager->attachPlayer(0, &player);
    }
    ~Bench()
    {
        manager->attachPlayer(0, nullptr);
        taskSystemTerm();
    }

    // Fill rows from the bottom with colours in a pattern that links pairs and never four.
    void fill(int rows)
    {
        int32_t kinds[13][6] = {};
        for (int r = 12; r > 12 - rows; --r)
            for (int c = 0; c < 6; ++c) kinds[r][c] = 1 + ((c / 2 + r) % 5);
        field->loadCells(kinds);
    }

    Nubi::Player::RulesPlayer player;
    Nubi::Score::Base score;
    Nubi::OjamaGauge::NubiOjamaGaugeBase gauge;
    SceneTask* scene = nullptr;
    Nubi::Manager* manager = nullptr;
    Nubi::Field::NubiFieldBase* field = nullptr;
};

// The erase check over a full field of linked pairs (nothing to erase: every group is walked).
void BM_FieldFullEraseCheck(benchmark::State& state)
{
    Bench b;
    b.fill(12);
    for (auto _ : state) benchmark::DoNotOptimize(b.field->eraseCheck(true));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FieldFullEraseCheck);

// One tick of a still field holding 40 objects with no chain running.
void BM_FieldTickFortyObjectsNoChain(benchmark::State& state)
{
    Bench b;
    b.field->start();
    b.fill(7);  // 42 blobs; two are taken off to leave 40
    b.field->setCell(1, 8, 0, 0);
    b.field->setCell(2, 8, 0, 0);
    for (int i = 0; i < 200; ++i) {
        ++b.player.frame;
        b.field->tick();
    }
    for (auto _ : state) {
        ++b.player.frame;
        benchmark::DoNotOptimize(b.field->tick());
    }
    state.counters["objects"] = b.field->getObjectCount();
}
BENCHMARK(BM_FieldTickFortyObjectsNoChain);

} // namespace

BENCHMARK_MAIN();
