#pragma once

// Whole computer matches for the tests that compare or count what their ticks do: every slot
// a computer, two games a set, levels spread from a starting level, and a guard that takes
// the fields' pool slots away for a heap-only run.

#include "match/HeadlessMatch.h"
#include "rules/NubiObjPool.h"

#include <cstdint>

inline Nubi::HeadlessMatch::Config computerMatchConfig(int rule, int players, uint32_t seed, int level)
{
    Nubi::HeadlessMatch::Config c;
    c.rule = rule;
    c.players = players;
    c.computers = players;
    c.seed = seed;
    c.gamesPerSet = 2;
    c.frameLimit = 60 * 60 * 8;
    for (int s = 0; s < players; ++s) c.comLevels[s] = (level + 3 * s) % 10;
    return c;
}

// Sets the fields' pool sizes for its lifetime (0: every object and item on the heap) and
// restores their own sizes however the test ends.
struct PoolSlotsOverride {
    explicit PoolSlotsOverride(int slots) { Nubi::Obj::NubiObjPool::setSlotsForTest(slots); }
    ~PoolSlotsOverride() { Nubi::Obj::NubiObjPool::setSlotsForTest(-1); }
    PoolSlotsOverride(const PoolSlotsOverride&) = delete;
    PoolSlotsOverride& operator=(const PoolSlotsOverride&) = delete;
};
