// A watched replay played again from its start through the match menus: the replay player
// stops playing and the battle history closes before the scene restarts, so the replay begins
// again with its first game, at its first frame, at the chosen speed and with the history at
// rest, wherever it was when the item was chosen.
#include "DrawnSceneFixture.h"

#include "match/HeadlessMatch.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayPlayer.h"
#include "match/ReplayRecord.h"
#include "online/ReplayFormat.h"
#include "presentation/BattleHistoryTimeline.h"
#include "presentation/ReplayBattleHistoryTask.h"
#include "rules/RuleOptions.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace replay_from_the_start_test {
namespace {

namespace Replay = Nubi::Replay;
using Nubi::Main::SceneState;

class ReplayFromTheStart : public WatchedSetFixture {
protected:
    std::vector<uint8_t> recordSet() { return recordScriptedSet(2, 71); }

    // The block watched in the 2-player scene, up to the start of play.
    void watch(const std::vector<uint8_t>& block)
    {
        matchSettings = MatchSettings{};
        matchSettings.matchKind = MatchKind::Replay;
        Replay::setReplayToPlay(block.data(), static_cast<uint32_t>(block.size()));
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        // Watched at the fastest speed from the first frame on.
        ASSERT_TRUE(runUntil([] { return Replay::replayPlayer != nullptr; }, 60 * 20));
        Replay::replayPlayer->speedIndex = Replay::Player::kSpeedIndexMax;
        ASSERT_TRUE(runUntilState(SceneState::Play, 60 * 20));
        ASSERT_NE(Nubi::P2P::battleHistory, nullptr);
        ASSERT_EQ(Replay::replayPlayer->gameIndex, 0);
        firstSeed_ = manager()->getSeed();
        firstFrame_ = localFrame();
    }

    static Nubi::Manager* manager() { return Nubi::Main::inGameScene ? Nubi::Main::inGameScene->getManager() : nullptr; }
    static uint32_t localFrame()
    {
        Nubi::Player::NubiPlayerBase* p = manager() ? manager()->getMatchPlayer(0) : nullptr;
        return p ? p->getFrame() : 0;
    }

    // The item chosen on the open menu, then frames until play has started again.
    void chooseAndRestart(int item)
    {
        Nubi::Main::Base* scene = Nubi::Main::inGameScene;
        ASSERT_TRUE(scene->menu.open);
        scene->menu.chosen = item;
        // The scene leaves play for its restart first.
        ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene->state != SceneState::Menu; }, 60));
        ASSERT_TRUE(runUntilState(SceneState::Play, 60 * 20)) << "the replay plays again";
    }

    // What the replay looks like on the first frame of play after the restart.
    void expectAtTheStart(const std::vector<uint8_t>& block, const std::string& what)
    {
        SCOPED_TRACE(what);
        const Replay::Player* p = Replay::replayPlayer;
        ASSERT_NE(p, nullptr);
        const auto& replay = *reinterpret_cast<const Replay::ReplayBlock*>(block.data());
        EXPECT_EQ(p->gameIndex, 0) << "the first game";
        EXPECT_EQ(manager()->getSeed(), firstSeed_) << "the first game's seed";
        EXPECT_NE(Replay::replayGameEntry(replay, 0).seed, Replay::replayGameEntry(replay, 1).seed);
        EXPECT_EQ(localFrame(), firstFrame_) << "from its first frame";
        EXPECT_EQ(p->paused, 0);
        EXPECT_EQ(p->battleHistoryShown, 0);
        EXPECT_EQ(p->pauseMarker, nullptr);
        EXPECT_EQ(p->seekMode, Replay::Player::kSeekNone);
        EXPECT_EQ(taskPauseCount(0, 6), 0) << "nothing holds the presentation";
        EXPECT_EQ(manager()->getSpeedFactor(), Replay::Player::speedForIndex(p->speedIndex)) << "playing at its speed";
        const Nubi::P2P::ReplayBattleHistoryTask* h = Nubi::P2P::battleHistory;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->shown, 0) << "the history at rest";
        EXPECT_EQ(h->displayState, Nubi::P2P::ReplayBattleHistoryTask::kIdle);
        EXPECT_EQ(h->nextState, Nubi::P2P::ReplayBattleHistoryTask::kIdle);
        EXPECT_EQ(h->jumpRequested, 0);
        EXPECT_FALSE(h->timeline && h->timeline->hasScene()) << "no history drawn";
        // It plays on: the frames run from the start.
        ASSERT_TRUE(runUntil([] { return localFrame() >= 60; }, 60 * 10));
        EXPECT_EQ(Replay::replayPlayer->gameIndex, 0);
    }

    uint32_t firstSeed_ = 0;
    uint32_t firstFrame_ = 0;
};

TEST_F(ReplayFromTheStart, FromThePauseMenuInTheSecondGameWithTheHistoryOpen)
{
    const std::vector<uint8_t> block = recordSet();
    ASSERT_EQ(Replay::validateReplay(block.data(), block.size()), Replay::ReplayCheck::Ok);
    ASSERT_GE(reinterpret_cast<const Replay::ReplayBlock*>(block.data())->header.gameCount, 2u);
    for (int item : {13, 8}) {
        SCOPED_TRACE("item " + std::to_string(item));
        watch(block);
        // Into the second game, then a little way into it.
        ASSERT_TRUE(runUntil([] { return Replay::replayPlayer->gameIndex == 1 && localFrame() > 120 &&
                                         Nubi::Main::inGameScene->state == SceneState::Play; },
                             60 * 60 * 10));
        EXPECT_NE(manager()->getSeed(), firstSeed_) << "the second game plays from its own seed";
        // The history opens (the play holds), then the pause menu.
        pressOnce(menuInputPlayer, 1u << 8);
        ASSERT_TRUE(runUntil([] { return Nubi::P2P::battleHistory->shown && Nubi::P2P::battleHistory->displayState ==
                                                                                Nubi::P2P::ReplayBattleHistoryTask::kIdle; },
                             600));
        pressOnce(menuInputPlayer, ::Input::kButtonKey7);
        ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene->menu.open; }, 120));
        EXPECT_EQ(Nubi::Main::inGameScene->menu.kind, 35);
        chooseAndRestart(item);
        expectAtTheStart(block, "from the pause menu");
        stopSystems();
        startSystems();
        setPresentGfx(&g);
    }
}

// Button 2 closes the history only once it stands open: pressed while it is still opening,
// the press is not taken, the history opens and the replay stays held; pressed then, the
// history closes and the replay plays on at its speed.
TEST_F(ReplayFromTheStart, ButtonTwoClosesTheBattleHistoryOnlyOnceItStandsOpen)
{
    using Task = Nubi::P2P::ReplayBattleHistoryTask;
    const std::vector<uint8_t> block = recordSet();
    ASSERT_EQ(Replay::validateReplay(block.data(), block.size()), Replay::ReplayCheck::Ok);
    watch(block);
    ASSERT_TRUE(runUntil([] { return localFrame() > 120; }, 60 * 60));
    const Task* h = Nubi::P2P::battleHistory;
    pressOnce(menuInputPlayer, 1u << 8);
    ASSERT_TRUE(runUntil([h] { return h->displayState == Task::kOpened; }, 60));
    pressOnce(menuInputPlayer, 1u << 1);
    frame();
    EXPECT_EQ(Replay::replayPlayer->battleHistoryShown, 1) << "the press while opening is not taken";
    EXPECT_EQ(manager()->getSpeedFactor(), 0.0f) << "the replay stays held";
    ASSERT_TRUE(runUntil([h] { return h->shown && h->displayState == Task::kIdle && h->nextState == Task::kIdle; }, 600));
    EXPECT_EQ(Replay::replayPlayer->battleHistoryShown, 1);
    const uint32_t held = localFrame();
    frame();
    EXPECT_EQ(localFrame(), held) << "no frame of the replay runs under the open history";

    pressOnce(menuInputPlayer, 1u << 1);
    ASSERT_TRUE(runUntil([h] { return !h->shown; }, 600)) << "it closes";
    EXPECT_EQ(h->jumpRequested, 0);
    EXPECT_EQ(Replay::replayPlayer->battleHistoryShown, 0);
    EXPECT_EQ(manager()->getSpeedFactor(), Replay::Player::speedForIndex(Replay::replayPlayer->speedIndex));
    EXPECT_FALSE(h->timeline && h->timeline->hasScene());
    ASSERT_TRUE(runUntil([held] { return localFrame() > held + 30; }, 600)) << "the replay plays on";
}

TEST_F(ReplayFromTheStart, FromTheResultMenuAfterTheLastGame)
{
    const std::vector<uint8_t> block = recordSet();
    ASSERT_EQ(Replay::validateReplay(block.data(), block.size()), Replay::ReplayCheck::Ok);
    for (int item : {13, 8}) {
        SCOPED_TRACE("item " + std::to_string(item));
        watch(block);
        ASSERT_TRUE(runUntilStatePassingResults(SceneState::Menu, 60 * 60 * 20));
        ASSERT_TRUE(runUntil([] { return Nubi::Main::inGameScene->menu.open; }, 120));
        EXPECT_EQ(Nubi::Main::inGameScene->menu.kind, 36) << "the replay's result menu";
        chooseAndRestart(item);
        expectAtTheStart(block, "from the result menu");
        stopSystems();
        startSystems();
        setPresentGfx(&g);
    }
}

} // namespace
} // namespace replay_from_the_start_test
