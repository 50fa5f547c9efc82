/*
 * Runs the calls that repeat during play, and the chain simulation, between two reads of
 * g_allocations and expects the counter to stand still. Players, buffers, gauges and score objects
 * are built before the first read, so their construction may allocate; only the loop in between is
 * measured. One test allocates on purpose to show that the counter moves.
 */
#include "rules/ChainSimulate.h"
#include "rules/ColorBuf.h"
#include "rules/GameMode.h"
#include "rules/Next.h"
#include "rules/OjamaGauge.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"
#include "support/CountingNew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The game allocator has no counter, and none of these paths may reach it or the C++ heap:
// this program counts every global operator new while a per-tick path runs.

TEST(NoAllocation, TheCounterSeesEveryGlobalNew)
{
    // Without this the other tests would pass just as well with no counting at all.
    const long before = g_allocations.load();
    // The throwing and the nothrow form are separate replaceable operators, so one could be
    // counted while the other slips by; a count of 2 needs both.
    void* plain = ::operator new(16);
    void* quiet = ::operator new(16, std::nothrow);
    EXPECT_EQ(g_allocations.load() - before, 2);
    ::operator delete(plain);
    ::operator delete(quiet);
}

TEST(NoAllocation, PerTickPathsOfTheRulesEngine)
{
    Nubi::Player::RulesPlayer player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord());
    player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
    Nubi::ColorBuf::Base buffer(nullptr);
    Nubi::Next::Normal queue(nullptr, &player);
    queue.setColourBuffer(&buffer);
    queue.setShapeList(Nubi::GameMode::characterShapeList(20));
    Nubi::OjamaGauge::NubiOjamaGaugeBase gauge(nullptr, &player, true, 3);
    player.gauges[0] = &gauge;
    Nubi::Score::Base score(nullptr, &player);
    player.score = &score;

    const long before = g_allocations.load();
    for (int frame = 0; frame < 600; ++frame) {
        player.frame = static_cast<uint32_t>(frame);
        // The argument alternates, true on frames 0, 40, 80 and false on 20, 60, so both forms of
        // advance are measured.
        if (frame % 20 == 0) queue.advance(frame % 40 == 0);
        queue.updateShift();
        gauge.addIncoming(frame % 8, 3);
        // 7 and 8 share no factor, so settling on frames 0, 7, 14, 21 reaches sources 0, 7, 6, 5
        // and in time all eight.
        if (frame % 7 == 0) gauge.settleIncoming(frame % 8, false);
        gauge.setHold(frame % 8, false);
        gauge.step();
        if (frame % 30 == 0) {
            score.beginStep();
            score.countErased(1 + frame % 5, 4);
            score.endCount();
            score.scoreStep(1 + frame % 12);
            score.splitStepDigits();
            player.offsetPending(score.garbageFromScore(1 + frame % 12, false));
        }
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}

TEST(NoAllocation, ChainSimulationAndKeySearch)
{
    Nubi::Player::RulesPlayer player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord());
    player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
    Nubi::Score::Base score(nullptr, &player);
    player.score = &score;
    Nubi::ChainSimulate::Entertainment sim(nullptr, &player);
    // Two columns that chain three links, and some loose colours.
    const char* rows[] = {"B.....", "BG..Y.", "GB..YP", "GB.PYP", "GR.PGG", "RRRBBG"};
    Nubi::ChainSimulate::SimCell start[128];
    // Starting from the simulator's own cells keeps what its constructor put there; only the kind
    // of the 36 cells in the picture is replaced.
    for (int i = 0; i < 128; ++i) start[i] = sim.cells[i];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const char ch = rows[r][c];
            const char* kinds = ".RGBYP";
            int kind = 0;
            for (int k = 0; k < 6; ++k)
                if (kinds[k] == ch) kind = k;
            // The kind is the letter's position in kinds, so R is 1 and P is 5. Text column 0 goes
            // to grid column 1, and the six text rows to rows 9 to 14.
            start[sim.cellIndex(c + 1, 9 + r)].kind = static_cast<uint8_t>(kind);
        }

    const long before = g_allocations.load();
    for (int i = 0; i < 50; ++i) {
        sim.loadCells(start);
        sim.relinkAll(sim.getCells());
        sim.collectColours();
        int32_t garbage = 0, shape = 0;
        EXPECT_EQ(sim.simulate(0, &garbage, &shape), 3);
        sim.loadCells(start);
        sim.relinkAll(sim.getCells());
        Nubi::ChainSimulate::KeyResult result;
        sim.simulateCopy(&result);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}
