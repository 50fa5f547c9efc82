#pragma once

// The drawn 2-player match scene (scene 9) on the generated asset root, drawn into a recording
// renderer, with the game's own UI allocator installed as start-up installs it (the effect
// and result layouts need it). A test derives from it and starts a match with startDrawnMatch.

#include "RecordingGraphic.h"

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "match/HeadlessMatch.h"
#include "match/InGameSceneFixture.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "match/NubiManager.h"
#include "match/MatchSetup.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/PresentGfx.h"
#include "runtime/FileArchive.h"
#include "runtime/Random.h"
#include "runtime/ResDat.h"
#include "runtime/SoundSystemXAudio2.h"
#include "rules/RuleOptions.h"

#include <gtest/gtest.h>

#include <vector>

class DrawnSceneFixture : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        previousAllocator = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        fileSystemInit();
        resDatSystemInit();
        startSystems();
        setPresentGfx(&g);
        beforeTasks = [] { drawListClearHeads(); };
    }
    void TearDown() override
    {
        stopSystems();
        setPresentGfx(nullptr);
        resDatSystemTerm();
        fileSystemTerm();
        matchSettings = MatchSettings{};
        Flitmark::setAllocator(previousAllocator);
    }

    // A local match of `players` at the controls (classic rule 1 unless said), in play (state
    // 14: its start call is over).
    void startDrawnMatch(int players, int frames = 600, int rule = 1)
    {
        matchSetupLocal(rule, players, 0);
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(Nubi::Main::SceneState::Play, frames));
        scene = dynamic_cast<Nubi::P2P::cNubi2P*>(Nubi::Main::inGameScene);
        ASSERT_NE(scene, nullptr);
        fx = scene->getEffects();
        ASSERT_NE(fx, nullptr);
    }

    // A set of two scripted humans, first to `gamesToWin` games, recorded by the headless
    // scene; the systems start again afterwards, for the replay to be watched. The caller
    // puts the classic rule's games to win back (WatchedSetFixture does).
    std::vector<uint8_t> recordScriptedSet(uint8_t gamesToWin, uint32_t seed)
    {
        classicRuleOptions.gamesToWin = gamesToWin;
        matchSetupLocal(1, 2, 0);
        scriptHumans();
        matchSettings.entryScreen = 1;
        randSeed(seed);
        auto* headless = new Nubi::Main::HeadlessScene(nullptr);
        std::vector<uint8_t> block;
        for (int f = 0; f < 60 * 60 * 20; ++f) {
            frame();
            if (headless->state == Nubi::Main::SceneState::Menu && headless->menu.open) break;
        }
        Nubi::Replay::Record* r = Nubi::Replay::Record::instance();
        if (r && r->replayData()) block.assign(r->replayData(), r->replayData() + r->replaySize());
        stopSystems();
        startSystems();
        setPresentGfx(&g);
        return block;
    }

    Flitmark::MemoryAllocator* previousAllocator = nullptr;
    RecordingGraphic g;
    Nubi::P2P::cNubi2P* scene = nullptr;
    Nubi::P2P::Effect2P* fx = nullptr;
};

// A drawn scene that watches a set recorded by recordScriptedSet: the replay to play, the
// classic rule's games to win and the voices are put back after each test.
class WatchedSetFixture : public DrawnSceneFixture {
protected:
    void TearDown() override
    {
        DrawnSceneFixture::TearDown();
        Nubi::Replay::setReplayToPlay(nullptr, 0);
        classicRuleOptions.gamesToWin = savedWins_;
        soundVoicesMuted = false;
    }

    const uint8_t savedWins_ = classicRuleOptions.gamesToWin;
};

// The children of `parent` of type T that are not killed, in order.
template <typename T>
std::vector<T*> livingChildrenOf(TaskBase* parent)
{
    std::vector<T*> found;
    for (TaskBase* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling)
        if (auto* t = dynamic_cast<T*>(c); t && !(c->flags & TaskBase::kFlagKilled)) found.push_back(t);
    return found;
}
