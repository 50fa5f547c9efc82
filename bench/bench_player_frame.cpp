/*
 * Measures the processing of one tick for two or four players in a running match, without drawing.
 * Match builds the task system, a scene, a manager and fully equipped players, then steers them by
 * writing the global input records that each tick's player steps run on. The benchmark loop
 * replaces the whole Match every 600 ticks with the timer paused. Because the task system and
 * input records are global, only one Match may exist at a time.
 */
#include <cstddef>
#include "match/Input.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "rules/GameMode.h"
#include "rules/Next.h"
#include "rules/NubiFieldClassic.h"
#include "rules/OjamaGauge.h"
#include "rules/Score.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"

#include <benchmark/benchmark.h>

void taskSystemInit();
void taskSystemTerm();

namespace {

class SceneTask : public TaskBase {
public:
    SceneTask() : TaskBase(0, nullptr) {}
};

// Players with every part, steered through the input records, in a classic match.
struct Match {
    explicit Match(int count)
    {
        taskSystemInit();
        // These records outlive a Match, so buttons held in the last tick of the previous one are
        // cleared here.
        for (auto& state : ::Input::inputPlayerStates) state = {};
        scene = new SceneTask();
        manager = new Nubi::Manager(scene, 1, count);
        new Nubi::GameMode::Nubi2Mode(scene);
        manager->setupRuleRecord();
        manager->resetColourBuffers();
        // Thirteen rows of six zeros, one row more than the 12 given to the field.
        static constexpr int32_t kEmpty[13][6] = {};
        for (int s = 0; s < count; ++s) {
            auto* p = new Nubi::Player::NubiPlayer(scene, s, 0, s);
            auto* field = new Nubi::Field::NubiFieldClassic(p, p, 6, 12);
            p->setField(field);
            p->setNextQueue(new Nubi::Next::Normal(p, p));
            p->setGauge(0, new Nubi::OjamaGauge::NubiOjamaGaugeBase(p, p, true, 0));
            p->setScore(new Nubi::Score::Base(p, p));
            p->setInput(new Nubi::Input::NubiInputBase(p, static_cast<uint32_t>(s)));
            p->setOperator(new Nubi::Operate::NubiOperateBase(p, field));
            // Fixed seeds, 77 to 80 by slot, are the same for every rebuilt match.
            p->setSeed(77u + static_cast<uint32_t>(s));
            manager->attachPlayer(s, p);
            p->setupForMatch();
            field->loadCells(kEmpty);
            p->start();
            players[s] = p;
        }
        manager->start();
        this->count = count;
    }
    ~Match()
    {
        // Clears all four slots whatever the count, before the task system is shut down.
        for (int s = 0; s < 4; ++s) manager->attachPlayer(s, nullptr);
        taskSystemTerm();
    }

    // One tick: every player one frame, with a moving, turning input.
    void tick(uint32_t n)
    {
        // Direction flips every six ticks and Key1 is held for single ticks: n = 0 to 5 is right,
        // 6 to 11 left, and n = 11 is left with Key1.
        for (int s = 0; s < count; ++s)
            ::Input::inputPlayerStates[s].held = ((n / 6) & 1 ? ::Input::kButtonLeft : ::Input::kButtonRight) |
                                                 (n % 11 == 0 ? ::Input::kButtonKey1 : 0u);
        // One player's steps run until stepFrame returns false, then the next player's begin.
        for (int s = 0; s < count; ++s)
            while (players[s]->stepFrame()) {
            }
    }

    SceneTask* scene = nullptr;
    Nubi::Manager* manager = nullptr;
    Nubi::Player::NubiPlayer* players[4] = {};
    int count = 0;
};

// Player frames of a match while pieces move and turn (a game restarts before the fields
// fill up, so the measured frames are ordinary play).
void playerFrames(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto* match = new Match(count);
    uint32_t n = 0;
    for (auto _ : state) {
        match->tick(n++);
        if (n == 600) {
            state.PauseTiming();
            // The old match must go first: its destructor ends the global task system that the new
            // constructor starts.
            delete match;
            match = new Match(count);
            n = 0;
            state.ResumeTiming();
        }
    }
    delete match;
}
// An iteration covers all players, so divide by the argument for the cost of one. players has room
// for four at most.
BENCHMARK(playerFrames)->Arg(2)->Arg(4);

} // namespace
BENCHMARK_MAIN();
