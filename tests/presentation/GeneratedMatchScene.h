#pragma once

// The 2-player scene on the generated asset root (the tests run in the build folder), with
// the game's UI allocator as start-up installs it: a computer match is set up and played up
// to its play state, its computers held so that nothing of the match starts a window.

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "match/InGameSceneFixture.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/MatchSetup.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"

#include <gtest/gtest.h>

class GeneratedMatchScene : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        previousAllocator_ = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        fileSystemInit();
        resDatSystemInit();
        startSystems();
        beforeTasks = [] { drawListClearHeads(); };
    }
    void TearDown() override
    {
        stopSystems();
        drawListClearHeads();
        resDatSystemTerm();
        fileSystemTerm();
        matchSettings = MatchSettings{};
        Flitmark::setAllocator(previousAllocator_);
    }
    // A computer match of a rule (1 classic, 0 Blaze) in play; false when it did not start.
    bool startMatch(int rule)
    {
        matchSetupLocal(rule, 2, 2);
        if (!sceneSwitchStart(SceneId::Match2P) || !runUntilState(Nubi::Main::SceneState::Play, 600)) return false;
        for (int slot = 0; slot < 2; ++slot)
            if (auto* p = Nubi::managerInstance->getMatchPlayer(slot)) p->setHalted(true);
        return true;
    }

private:
    Flitmark::MemoryAllocator* previousAllocator_ = nullptr;
};
