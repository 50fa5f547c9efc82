/*
 * Proves that a settled field can tick without allocating. The test builds a player, score and
 * field by hand, loads a stack that erases nothing, lets it run for 300 ticks, and then compares
 * the global allocation counter before and after 600 more.
 */
#include "RulesFixture.h"
#include "support/CountingNew.h"

#include "rules/GameMode.h"
#include "rules/NubiFieldBase.h"
#include "rules/RuleTables.h"
#include "rules/RulesPlayer.h"
#include "rules/Score.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every global operator new is counted while a still field ticks.

class FieldNoAllocation : public MatchFixture {};

TEST_F(FieldNoAllocation, StillFieldTicksWithoutTouchingTheHeap)
{
    Nubi::Player::RulesPlayer player(0, 0, 0, Nubi::GameMode::classicDefaultRuleRecord());
    player.setChainPower(Nubi::GameMode::classicChainPower(), 32);
    Nubi::Score::Base score(nullptr, &player);
    player.score = &score;
    auto* field = new Nubi::Field::NubiFieldBase(scene, &player, 6, 12);
    player.field = field;
    manager->attachPlayer(0, &player);
    // 40 blobs in linked pairs that never make four.
    int32_t kinds[13][6] = {};
    // Seven rows of six make 42 cells, less the two cleared below. Side neighbours share c / 2,
    // and the colour shifts with each row, so groups stay at two.
    for (int r = 12; r > 5; --r)
        for (int c = 0; c < 6; ++c) kinds[r][c] = 1 + ((c / 2 + r) % 5);
    kinds[6][0] = kinds[6][1] = 0;
    field->loadCells(kinds);
    field->start();
    for (int i = 0; i < 300; ++i) {
        ++player.frame;
        field->tick();
    }
    ASSERT_EQ(field->getObjectCount(), 40);

    const long before = g_allocations.load();
    for (int i = 0; i < 600; ++i) {
        ++player.frame;
        field->tick();
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(field->getObjectCount(), 40);
    manager->attachPlayer(0, nullptr);
}
