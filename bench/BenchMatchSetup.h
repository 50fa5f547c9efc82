#pragma once

// What the match benchmarks share: a classic match of a bench scene with long sets (so a
// bench never reaches the set's end), and the start of its next game.

#include <cstddef>  // before the task header, which uses size_t
#include "match/NubiManager.h"
#include "rules/GameMode.h"
#include "runtime/TaskBase.h"

struct BenchMatchParts {
    Nubi::Effect::Null effects;
    Nubi::CutIn::Null cutIns;
};

// The manager of a classic match of `players` on `scene`, its set begun.
inline Nubi::Manager* benchBuildManager(TaskBase* scene, BenchMatchParts& parts, int players)
{
    Nubi::Manager* manager = new Nubi::P2P::ManagerDS(scene, 1, players);
    manager->setEffectDispatcher(&parts.effects);
    manager->setCutInDisplay(&parts.cutIns);
    manager->setSeed(1234);
    new Nubi::GameMode::Nubi2Mode(scene);
    manager->setGamesPerSet(1000);
    manager->beginSet();
    return manager;
}

// End the game in play (if any) and start the next one.
inline void benchStartGame(Nubi::Manager* manager)
{
    if (manager->getMatchPlayer(0)) {
        manager->endMatch();
        taskDeleteDead();
    }
    manager->setupMatch();
    manager->start();
}
