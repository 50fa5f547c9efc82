#include "InGameSceneFixture.h"
#include "match/MatchSetup.h"

#include "match/NubiManager.h"
#include "match/Player.h"
#include "runtime/SceneId.h"
#include "runtime/shell/SceneTable.h"
#include "setup/CharacterSelect.h"

#include <algorithm>

namespace in_game_scene_switch_test {

namespace {

using namespace Nubi::Main;

// Frames a new match scene takes to its first game in play: it stands still while its reads
// arrive and its textures and layouts are made ahead, a few megabytes a frame, behind the
// loading screen (the attract demo's set-up runs some 36 frames after the switch); the loading
// screen then plays its 16 frames out, and the first game comes in over 16 frames from the
// fade the scene was built behind.
constexpr int kSetUpFrames = 100;

class SceneNine : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override { startSystems(); }
    void TearDown() override { stopSystems(); }
};

TEST_F(SceneNine, AWholeMatchRunsThroughTheSwitcherAndLeavesForTheReturnScene)
{
    ASSERT_TRUE(sceneSwitchStart(SceneId::MainMenu));
    ASSERT_TRUE(runUntilScene(SceneId::MainMenu, 5));
    // The menus set up the match they hand over.
    matchSetupLocal(1, 2, 0);
    scriptHumans();
    matchReturnSceneId = SceneId::CharacterSelect;
    sceneChangeUnwind(SceneId::Match2P);
    ASSERT_TRUE(runUntilScene(SceneId::Match2P, 5));
    Base* scene = inGameScene;
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(static_cast<TaskBase*>(scene), currentSceneTask);
    // Seed, start, games, result windows, result menu.
    ASSERT_TRUE(runUntilStatePassingResults(SceneState::Menu, 20000));
    ASSERT_NE(scene->getManager(), nullptr);
    EXPECT_TRUE(scene->getManager()->isSetDecided());
    EXPECT_EQ(scene->menu.kind, 28);
    EXPECT_GT(frame_, 600u);
    // "Leave" (item 7): the scene goes to the return scene and dies.
    scene->menu.chosen = 7;
    ASSERT_TRUE(runUntilScene(SceneId::CharacterSelect, 20));
    EXPECT_EQ(inGameScene, nullptr);
    EXPECT_EQ(previousSceneId, SceneId::Match2P);
    EXPECT_EQ(currentSceneId, SceneId::CharacterSelect);
    EXPECT_NE(dynamic_cast<CharacterSelect*>(currentSceneTask), nullptr);
    EXPECT_EQ(matchReturnSceneId, kSceneNone);
}

TEST_F(SceneNine, AnEmptyMatchLeavesThroughTheHistory)
{
    ASSERT_TRUE(sceneSwitchStart(SceneId::Title));
    ASSERT_TRUE(runUntilScene(SceneId::Title, 5));
    // The title wrote its own header into the match settings: empty them again.
    matchSettings = MatchSettings{};
    sceneHistory.push(SceneId::Title);
    sceneChangeRequest(SceneId::Match2P);
    ASSERT_TRUE(runUntilScene(SceneId::Match2P, 5));
    // No player to play: the scene ends the match as soon as it is set up and goes back.
    ASSERT_TRUE(runUntilScene(SceneId::Title, kSetUpFrames));
    EXPECT_EQ(inGameScene, nullptr);
}

TEST_F(SceneNine, AttractDemoPlaysItsComputerMatchUntilTheFrameLimit)
{
    // The demo scene sets the demo match up and hands over to the match scene itself.
    ASSERT_TRUE(sceneSwitchStart(SceneId::DemoPlay));
    ASSERT_TRUE(runUntilScene(SceneId::Match2P, 10));
    EXPECT_EQ(matchSettings.sceneKind, SceneKind::AttractDemo);
    ASSERT_NE(inGameScene, nullptr);
    uint32_t startFrame = 0;
    uint32_t lastPlayFrame = 0;
    bool decided = false;
    ASSERT_TRUE(runUntil([&] {
        if (inGameScene && (inGameScene->state == SceneState::StartCallWait || inGameScene->state == SceneState::Play)) {
            if (startFrame == 0) startFrame = frame_;
            lastPlayFrame = frame_;
            decided = inGameScene->getManager()->isDecided();
        }
        return currentSceneId != SceneId::Match2P;
    }, 4000));
    EXPECT_EQ(nextSceneId, SceneId::Logo) << "no press: the logo";
    // The demo ends when its game is decided or at the latest after 2400 frames from its start
    // call on: 2399 seen in the call and in play, and the 2400th ends it. (The game's course
    // depends on when the scene's reads arrive, so on a loaded machine it may run to the
    // limit.)
    const uint32_t played = lastPlayFrame - startFrame + 1;
    EXPECT_LE(played, 2399u);
    if (!decided) {
        EXPECT_EQ(played, 2399u);
    }
}

// The demo's clock runs from its start call on, whether or not the call has ended.
TEST_F(SceneNine, AttractDemoFrameLimitCountsFromTheStartCall)
{
    matchSetupAttractDemo(AttractDescriptor{0, 2});
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilScene(SceneId::Match2P, 5));
    inGameScene->demoFramesLeft = 300;
    const auto counting = [] {
        return inGameScene && (inGameScene->state == SceneState::StartCallWait || inGameScene->state == SceneState::Play);
    };
    ASSERT_TRUE(runUntil(counting, kSetUpFrames));
    int played = 1;
    ASSERT_TRUE(runUntil([&] {
        if (counting()) ++played;
        return currentSceneId != SceneId::Match2P;
    }, 400));
    // 299 frames in the call and in play, and the 300th ends the demo.
    EXPECT_EQ(played, 299);
    EXPECT_EQ(currentSceneId, SceneId::Logo);
}

TEST_F(SceneNine, AttractDemoGoesToTheCabinetEntryOnAStartPress)
{
    matchSetupAttractDemo(AttractDescriptor{0, 2});
    ASSERT_TRUE(sceneSwitchStart(SceneId::DemoPlay));
    sceneChangeUnwind(SceneId::Match2P);
    ASSERT_TRUE(runUntilScene(SceneId::Match2P, 8));
    ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    runUntil([] { return false; }, 30);
    pressOnce(3, 0x2000);  // the pointer counts as a start press
    ASSERT_TRUE(runUntilScene(SceneId::CabinetEntry, 30));  // through the scene's fade out
}

TEST_F(SceneNine, RestartForTheSameSceneKeepsTheSetCounterOnce)
{
    matchSetupLocal(1, 2, 0);
    scriptHumans();
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilStatePassingResults(SceneState::Menu, 20000));
    // The scene factory may make the drawn form of scene 9: reach it through the base.
    Nubi::Main::Base* first = inGameScene;
    // Which side takes the set depends on where the script's inputs fall in its games.
    const int won = first->getManager()->getSetWins(0) > 0 ? 0 : 1;
    ASSERT_EQ(first->getManager()->getSetWins(won), 1);
    EXPECT_EQ(first->getSetCounter()->target[won], 1);
    EXPECT_EQ(first->getSetCounter()->shown[won], 1);
    EXPECT_EQ(first->getSetCounter()->target[1 - won], 0);
    // Leave for the same scene (what the internet play-again does): the counter and the
    // pending handicap raise survive; the new scene applies the raise.
    const int levelBefore = entryHandicap(matchSettings.entries[1]);
    first->getManager()->setHandicapRaise(1, 1);
    first->exitMatch(ExitReason::Rematch);
    EXPECT_EQ(savedHandicapRaises[1], 1);
    ASSERT_TRUE(
        runUntil([] { return previousSceneId == SceneId::Match2P && sceneSwitchState == kSceneSwitchRunning; }, 10));
    EXPECT_EQ(currentSceneId, SceneId::Match2P);
    ASSERT_NE(inGameScene, nullptr);
    ASSERT_TRUE(runUntil([] { return inGameScene->state >= SceneState::SeedExchange; }, kSetUpFrames));
    Nubi::Main::Base* second = inGameScene;
    EXPECT_EQ(second->getSetCounter()->target[won], 1);
    EXPECT_EQ(second->getSetCounter()->shown[won], 1);
    EXPECT_EQ(savedSetCounts[won], 0) << "taken once";
    EXPECT_EQ(savedHandicapRaises[1], 0);
    EXPECT_EQ(entryHandicap(matchSettings.entries[1]), levelBefore + 1);
    EXPECT_EQ(second->getManager()->getHandicapRaise(1), 0);
    // Any other way out resets it, and the next scene starts from zero.
    second->exitMatch(ExitReason::MainMenu);
    EXPECT_EQ(second->getSetCounter()->target[won], 0);
    ASSERT_TRUE(runUntilScene(SceneId::MainMenu, 10));
    sceneChangeRequest(SceneId::Match2P);
    ASSERT_TRUE(runUntilScene(SceneId::Match2P, 5));
    ASSERT_TRUE(runUntil([] { return inGameScene->state >= SceneState::SeedExchange; }, kSetUpFrames));
    EXPECT_EQ(inGameScene->getSetCounter()->target[won], 0);
}

TEST_F(SceneNine, CharactersAreDrawnBeforeTheFirstGameOnly)
{
    matchSetupLocal(0, 2, 1);
    // Slot 0 draws at every match; slot 1 draws from the next match on.
    matchSettings.entries[0].slotFlags = static_cast<uint16_t>(matchSettings.entries[0].slotFlags | (2u << 7));
    matchSettings.entries[1].slotFlags = static_cast<uint16_t>(matchSettings.entries[1].slotFlags | (1u << 7));
    matchSettings.entries[1].character = 15;
    for (MatchEntry& e : matchSettings.entries) e.comFlags = static_cast<uint16_t>(e.comFlags | kComOneGame);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(SceneState::RuleOptions, kSetUpFrames));
    const MatchEntry& e0 = matchSettings.entries[0];
    const MatchEntry& e1 = matchSettings.entries[1];
    EXPECT_GE(e0.character, 0);
    EXPECT_LT(e0.character, 24);
    EXPECT_EQ(e1.character, 15);
    EXPECT_EQ((e1.slotFlags & kSlotDrawMask) >> 7, 2);
    for (const MatchEntry& e : matchSettings.entries) EXPECT_EQ(e.comFlags & kComOneGame, 0);
    // The draw takes the manager's generator: a scene with another seed draws again.
    std::vector<int32_t> drawn;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        stopSystems();
        startSystems();
        randSeed(seed);
        matchSettings.entries[0].character = -1;
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(SceneState::RuleOptions, kSetUpFrames));
        drawn.push_back(matchSettings.entries[0].character);
    }
    std::sort(drawn.begin(), drawn.end());
    EXPECT_GT(std::unique(drawn.begin(), drawn.end()) - drawn.begin(), 3);
}

} // namespace

} // namespace in_game_scene_switch_test
