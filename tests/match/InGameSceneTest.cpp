#include "HandicapAskingScene.h"
#include "match/ArcadeRules.h"
#include "match/ArcadeSystemDisplay.h"
#include "platform/AssetReport.h"
#include "match/GameHash.h"
#include "match/HeadlessMatch.h"
#include "graphic/Fade.h"
#include "graphic/NowloadingScreen.h"
#include "match/InGameScene.h"
#include "match/MatchMenus.h"
#include "match/NubiManager.h"
#include "OneUserMatchInfo.h"
#include "match/Player.h"
#include "match/MatchSetup.h"
#include "online/NetworkManager.h"
#include "runtime/SceneId.h"
#include "support/RecordingNetworkManager.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/PresenceStatus.h"
#include "runtime/Stats.h"
#include "solo/ReplaySaveDialog.h"
#include "runtime/TaskBase.h"
#include "rules/MatchServices.h"
#include "rules/ScriptHook.h"
#include "support/ScopedNetworkManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace in_game_scene_test {

namespace {

using namespace Nubi::Main;
namespace Menu = Nubi::Menu;

// ---- exit reasons --------------------------------------------------------------------------

TEST(ExitReasons, EachReasonLeadsToItsSceneAndState)
{
    ExitContext c;
    c.sceneKind = SceneKind::Versus;
    c.matchKind = MatchKind::Ordinary;
    c.returnSceneId = SceneId::DemoPlay;
    c.currentSceneId = SceneId::Match2P;
    struct Row { int reason, taken, scene; SceneState state; bool keep; };
    const Row rows[] = {
        {0, 0, SceneId::Match2P, SceneState::NextMatch, false},
        {1, 1, SceneId::MainMenu, SceneState::Leave, false},
        {2, 2, SceneId::CharacterSelect, SceneState::Leave, false},
        {3, 3, SceneId::DemoPlay, SceneState::Leave, false},
        {4, 6, SceneId::DemoPlay, SceneState::Leave, false},
        {5, 5, SceneId::DemoPlay, SceneState::Leave, false},
        {6, 6, SceneId::DemoPlay, SceneState::Leave, false},
        {7, 7, SceneId::MenuScreen21, SceneState::Leave, false},
        {8, 8, SceneId::Match2P, SceneState::Leave, true},
        {9, 9, SceneId::MenuScreen22, SceneState::Leave, true},
        {10, 10, SceneId::Title, SceneState::Leave, false},
        {11, 11, SceneId::NetVsTransit, SceneState::Leave, false},
        {12, 6, SceneId::DemoPlay, SceneState::Leave, false},
        {-1, 6, SceneId::DemoPlay, SceneState::Leave, false},
        {1000, 6, SceneId::DemoPlay, SceneState::Leave, false},
    };
    for (const Row& r : rows) {
        const ExitRoute route = exitRoute(r.reason, c);
        EXPECT_EQ(route.reason, r.taken) << r.reason;
        EXPECT_EQ(route.nextScene, r.scene) << r.reason;
        EXPECT_EQ(route.nextState, r.state) << r.reason;
        EXPECT_EQ(route.keepSetCounter, r.keep) << r.reason;
    }
}

TEST(ExitReasons, EndingReasonsFollowTheMatchKind)
{
    ExitContext c;
    c.returnSceneId = SceneId::None;
    c.matchKind = MatchKind::Legacy;
    EXPECT_EQ(exitRoute(ExitReason::Return, c).nextScene, SceneId::Notice);
    c.matchKind = MatchKind::Ordinary;
    c.sceneKind = SceneKind::AttractDemo;
    EXPECT_EQ(exitRoute(ExitReason::Return, c).nextScene, SceneId::Logo);
    c.demoStartPressed = true;
    EXPECT_EQ(exitRoute(ExitReason::ReturnOther, c).nextScene, SceneId::CabinetEntry);
    c.sceneKind = SceneKind::Versus;
    c.localLinkConnected = true;
    EXPECT_EQ(exitRoute(ExitReason::ReturnMenu, c).nextState, SceneState::Disconnect);
    EXPECT_EQ(exitRoute(ExitReason::MainMenu, c).nextState, SceneState::Leave);
    EXPECT_EQ(exitRoute(ExitReason::Return, c).nextScene, SceneId::None) << "no return scene: the history decides";
}

// ---- menus ---------------------------------------------------------------------------------

TEST(MatchMenus, KindTableRowsAreConsistent)
{
    for (int k = 0; k < Menu::kMenuKindCount; ++k) {
        const Menu::MenuKind* row = Menu::menuKind(k);
        ASSERT_NE(row, nullptr);
        ASSERT_GE(row->count, 2);
        ASSERT_LE(row->count, 5);
        for (int i = 0; i < row->count; ++i) EXPECT_NE(row->items[i], 0) << k;
        for (int i = row->count; i < 5; ++i) EXPECT_EQ(row->items[i], 0) << k;
    }
    EXPECT_EQ(Menu::menuKind(-1), nullptr);
    EXPECT_EQ(Menu::menuKind(45), nullptr);
    const Menu::MenuKind* k39 = Menu::menuKind(39);
    EXPECT_EQ(k39->time, 30);
    EXPECT_EQ(k39->mode, 2);
    EXPECT_EQ(k39->items[1], 17);
}

TEST(MatchMenus, PauseAndResultKindsPerSceneAndMatchKind)
{
    struct Row { int scene, match, ret; bool human, decided, list, notHost, rated; int pause, result; };
    const Row rows[] = {
        {0, 0, 3, true, true, false, false, false, 22, 23},
        {0, 0, 5, true, true, false, false, false, 24, 25},
        {0, 0, 5, true, false, false, false, false, 24, 43},
        {1, 0, 29, true, true, false, false, false, 27, 28},
        {1, 1, 29, true, false, false, false, false, 27, 43},
        {1, 0, 29, true, true, false, true, false, 27, 29},
        {1, 2, 29, true, true, false, false, true, 4, 38},
        {1, 2, 29, true, true, false, false, false, 4, 39},
        {1, 2, 29, true, false, false, false, false, 4, 40},
        {2, 0, 29, true, true, false, false, false, 5, 26},
        {4, 0, 29, true, true, false, false, false, 9, 20},
        {4, 0, 29, false, false, false, false, false, 10, 44},
        {1, 3, 29, true, true, false, false, false, 35, 36},
        {4, 3, 29, true, true, true, false, false, 35, 37},
        {3, 3, 29, true, true, false, false, false, 1, 11},
        {3, 0, 29, true, true, false, false, false, 1, 11},
    };
    for (const Row& r : rows) {
        Menu::MenuContext c;
        c.sceneKind = r.scene;
        c.matchKind = r.match;
        c.returnSceneId = r.ret;
        c.anyHuman = r.human;
        c.decided = r.decided;
        c.listPlayback = r.list;
        c.connectedNotHost = r.notHost;
        c.rated = r.rated;
        EXPECT_EQ(Menu::pauseMenuKind(c), r.pause) << r.scene << "/" << r.match;
        EXPECT_EQ(Menu::resultMenuKind(c), r.result) << r.scene << "/" << r.match;
    }
}

TEST(MatchMenus, ItemsLeadToTheirNextSteps)
{
    struct Row { int item; Menu::Step step; int reason; bool restart; };
    const Row rows[] = {
        {2, Menu::Step::Leave, 1, false},   {19, Menu::Step::Leave, 1, false}, {3, Menu::Step::Leave, 2, false},
        {4, Menu::Step::Leave, 3, false},   {5, Menu::Step::Leave, 4, false},  {7, Menu::Step::Leave, 6, false},
        {11, Menu::Step::Leave, 6, false},  {15, Menu::Step::Leave, 6, false}, {18, Menu::Step::Leave, 6, false},
        {14, Menu::Step::Leave, 7, false},  {16, Menu::Step::Leave, 9, false}, {6, Menu::Step::Nothing, 0, false},
        {8, Menu::Step::RestartHere, 0, true}, {9, Menu::Step::RestartHere, 0, true},
        {13, Menu::Step::RestartHere, 0, true}, {10, Menu::Step::ToggleInfo, 0, false},
        {20, Menu::Step::SaveReplay, 0, false}, {12, Menu::Step::Resume, 0, false},
        {17, Menu::Step::Resume, 0, false}, {0, Menu::Step::Unknown, 6, false}, {99, Menu::Step::Unknown, 6, false},
    };
    for (const Row& r : rows) {
        const Menu::Choice c = Menu::chooseItem(r.item, {});
        EXPECT_EQ(c.step, r.step) << r.item;
        EXPECT_EQ(c.exitReason, r.reason) << r.item;
        EXPECT_EQ(c.restartMatch, r.restart) << r.item;
    }
    // Item 1 restarts the match only in a menu of mode 2.
    EXPECT_FALSE(Menu::chooseItem(1, {0, false, false}).restartMatch);
    const Menu::Choice mode2 = Menu::chooseItem(1, {2, false, false});
    EXPECT_TRUE(mode2.restartMatch);
    EXPECT_TRUE(mode2.resetSetCounter);
    // Play again in an internet match leaves for the same scene and keeps the link.
    const Menu::Choice internet = Menu::chooseItem(12, {0, true, false});
    EXPECT_EQ(internet.step, Menu::Step::Leave);
    EXPECT_EQ(internet.exitReason, 8);
    EXPECT_TRUE(internet.keepLink);
    EXPECT_EQ(Menu::chooseItem(17, {0, true, true}).exitReason, 9);
}

// ---- arcade play ---------------------------------------------------------------------------

struct FakePlatform : ArcadePlatform {
    bool freePlay = false;
    int32_t credits = 0;
    int32_t remainCoins = 0;
    int32_t perCredit = 3;
    bool closingSet = false;
    uint32_t closingSeconds = 0;
    bool acceptContinue = true;
    bool emoney = false;
    int continueCalls = 0;

    bool isEmoneyWindowOpen() override { return emoney; }

    bool isFreePlay() override { return freePlay; }
    bool isGameCostEnough(int32_t plays) override { return credits >= plays; }
    int32_t credit() override { return credits; }
    int32_t remain() override { return remainCoins; }
    int32_t coinToCredit() override { return perCredit; }
    bool timeToClosing(uint32_t* s) override
    {
        if (!closingSet) return false;
        *s = closingSeconds;
        return true;
    }
    bool continuePlay() override
    {
        ++continueCalls;
        if (!acceptContinue) return false;
        --credits;
        return true;
    }
};

TEST(ArcadePlay, TimerCapAndLifeTime)
{
    EXPECT_EQ(ArcadeRules::lifeFrames(3), 10800.0f);
    EXPECT_EQ(ArcadeRules::lifeFrames(99), 356400.0f);
    EXPECT_EQ(ArcadeRules::lifeFrames(200), 356400.0f);
    EXPECT_EQ(ArcadeRules::lifeFrames(0x7FFFFFFF), 356400.0f);
    EXPECT_EQ(ArcadeRules::lifeFrames(-4), 0.0f);
}

TEST(ArcadePlay, ClosingTimeIsComparedWithoutWrapping)
{
    FakePlatform p;
    ArcadeSettings s;
    s.closingMarginMinutes = 10;
    {
        ArcadePlayState aPlay;  // a play record of the test's own
        ArcadeRules a(p, s, aPlay);
        EXPECT_FALSE(a.closingRefuses()) << "no closing time set";
        p.closingSet = true;
        p.closingSeconds = 601;
        EXPECT_FALSE(a.closingRefuses());
        p.closingSeconds = 600;
        EXPECT_TRUE(a.closingRefuses());
        p.closingSeconds = 0;
        EXPECT_TRUE(a.closingRefuses());
    }
    // A margin whose seconds do not fit 32 bits must still refuse.
    s.closingMarginMinutes = 0x04444445u;
    ArcadePlayState widePlay;  // a play record of the test's own
    ArcadeRules wide(p, s, widePlay);
    p.closingSeconds = 100000;
    EXPECT_TRUE(wide.closingRefuses());
    s.onlineServices = false;
    ArcadePlayState offlinePlay;  // a play record of the test's own
    ArcadeRules offline(p, s, offlinePlay);
    EXPECT_FALSE(offline.closingRefuses());
}

TEST(ArcadePlay, TimerExpiryWithOneLifeOffersContinueAndNoEndsThePlay)
{
    FakePlatform p;
    p.credits = 1;
    ArcadeSettings s;
    s.minutesPerLife = 1;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, s, aPlay);
    a.beginPlay(2);
    ArcadeRules::Event e = ArcadeRules::Event::None;
    int frames = 0;
    while (e == ArcadeRules::Event::None && frames < 10000) e = a.step(1.0f, true), ++frames;
    EXPECT_EQ(e, ArcadeRules::Event::LifeLost);
    // A minute's 3600 frames counted; the frame after sees the timer at 0.
    EXPECT_EQ(frames, 3601);
    EXPECT_EQ(a.lives, 1);
    // The fresh life's minute already counts on the frame it was given.
    EXPECT_EQ(a.playTimer, 3599.0f);
    // The timer stands still while play is not running.
    EXPECT_EQ(a.step(1.0f, false), ArcadeRules::Event::None);
    EXPECT_EQ(a.playTimer, 3599.0f);
    e = ArcadeRules::Event::None;
    while (e == ArcadeRules::Event::None) e = a.step(1.0f, true);
    EXPECT_EQ(e, ArcadeRules::Event::ContinueOffered);
    EXPECT_EQ(a.lives, 0);
    EXPECT_TRUE(a.dialogOpen);
    EXPECT_TRUE(a.creditsPaid);
    EXPECT_EQ(a.answer(false), ArcadeRules::Event::GameOver);
    EXPECT_TRUE(a.playOver);
    EXPECT_EQ(p.continueCalls, 0);
}

TEST(ArcadePlay, NoContinueNearClosingTime)
{
    FakePlatform p;
    p.credits = 5;
    p.closingSet = true;
    p.closingSeconds = 60;
    ArcadeSettings s;
    s.minutesPerLife = 1;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, s, aPlay);
    a.beginPlay(1);
    ArcadeRules::Event e = ArcadeRules::Event::None;
    while (e == ArcadeRules::Event::None) e = a.step(2.0f, true);
    EXPECT_EQ(e, ArcadeRules::Event::GameOver);
    EXPECT_FALSE(a.dialogOpen);
    EXPECT_TRUE(a.playOver);
}

TEST(ArcadePlay, ContinueIsGrantedOnlyWhenPaidAndAcceptedAndResetsLivesOnce)
{
    FakePlatform p;
    ArcadeSettings s;
    s.livesPerContinue = 3;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, s, aPlay);
    a.beginPlay(0);
    a.playTimer = 0;
    ASSERT_EQ(a.step(1.0f, true), ArcadeRules::Event::ContinueOffered);
    EXPECT_FALSE(a.creditsPaid);
    EXPECT_TRUE(a.waitingForCoins);
    // No credit yet: a yes is not taken.
    EXPECT_EQ(a.answer(true), ArcadeRules::Event::None);
    EXPECT_EQ(p.continueCalls, 0);
    p.remainCoins = 1;
    a.creditStep();
    EXPECT_EQ(a.coinsMissing, 2);
    // Credit arrives but the platform refuses the booking: no continue, waits again.
    p.credits = 1;
    a.creditStep();
    EXPECT_TRUE(a.creditsPaid);
    p.acceptContinue = false;
    EXPECT_EQ(a.answer(true), ArcadeRules::Event::None);
    EXPECT_EQ(a.lives, 0);
    EXPECT_TRUE(a.dialogOpen);
    EXPECT_FALSE(a.creditsPaid);
    p.acceptContinue = true;
    a.creditStep();
    EXPECT_EQ(a.answer(true), ArcadeRules::Event::Continued);
    EXPECT_EQ(p.credits, 0);
    // Bought, then given once the scene has shown the new lives.
    EXPECT_TRUE(a.continueBought);
    EXPECT_EQ(a.lives, 0);
    a.giveContinue();
    EXPECT_FALSE(a.continueBought);
    EXPECT_EQ(a.lives, 3);
    EXPECT_EQ(a.continueCount, 1);
    // A second answer finds no open question, and nothing is left to give.
    a.lives = 1;
    EXPECT_EQ(a.answer(true), ArcadeRules::Event::None);
    a.giveContinue();
    EXPECT_EQ(a.lives, 1);
    EXPECT_EQ(a.continueCount, 1);
}

TEST(ArcadePlay, WinStreaksAndDefeatsAtTheEndOfANetworkMatch)
{
    struct Row {
        int limit;
        int streakBefore;
        bool won;
        bool goesOn;
        int livesAfter;
        int streakAfter;
        int atLimit;
        int byDefeat;
    };
    const Row rows[] = {
        {0, 0, true, true, 2, 1, 0, 0},      // no limit: wins never cost a life
        {0, 254, true, true, 2, 255, 0, 0},
        {0, 255, true, true, 2, 255, 0, 0},  // the streak stops at 255
        {3, 1, true, true, 2, 2, 0, 0},
        {3, 2, true, false, 1, 0, 1, 0},     // the streak reached the limit: a life although won
        {3, 2, false, false, 1, 0, 0, 1},
        {0, 5, false, false, 1, 0, 0, 1},
    };
    for (const Row& r : rows) {
        FakePlatform p;
        ArcadeSettings s;
        s.matchCountLimit = r.limit;
        ArcadePlayState aPlay;  // a play record of the test's own
        ArcadeRules a(p, s, aPlay);
        a.beginPlay(2);
        a.winStreak = static_cast<uint8_t>(r.streakBefore);
        EXPECT_EQ(a.networkSetDecided(r.won), r.goesOn) << r.limit << "/" << r.streakBefore;
        EXPECT_EQ(a.lives, r.livesAfter) << r.limit << "/" << r.streakBefore;
        EXPECT_EQ(a.winStreak, r.streakAfter) << r.limit << "/" << r.streakBefore;
        EXPECT_EQ(a.streaksAtLimit, r.atLimit);
        EXPECT_EQ(a.livesLostByDefeat, r.byDefeat);
    }
    // Without lives a defeat takes nothing more.
    FakePlatform p;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, ArcadeSettings{}, aPlay);
    a.beginPlay(0);
    a.winStreak = 4;
    EXPECT_FALSE(a.networkSetDecided(false));
    EXPECT_EQ(a.lives, 0);
    EXPECT_EQ(a.winStreak, 4);
}

TEST(ArcadePlay, ThreeDrawsCostALifeAndRefillTheTimer)
{
    FakePlatform p;
    ArcadeSettings s;
    s.minutesPerLife = 2;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, s, aPlay);
    a.beginPlay(2);
    a.playTimer = 5.0f;
    a.drawLimitReached();
    EXPECT_EQ(a.lives, 1);
    EXPECT_EQ(a.livesLostToDrawLimit, 1);
    EXPECT_EQ(a.playTimer, 7200.0f);
    a.lives = 0;
    a.drawLimitReached();
    EXPECT_EQ(a.lives, 0);
}

TEST(ArcadePlay, OnlyAConfirmedHoldWhilePlayTimeRunsAsksToQuit)
{
    FakePlatform p;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, ArcadeSettings{}, aPlay);
    a.beginPlay(3);
    // The gauge not yet full, or full while play time does not run: nothing is asked.
    for (int f = 0; f < 100; ++f) EXPECT_EQ(a.quitStep(true, false), ArcadeRules::Event::None);
    for (int f = 0; f < 100; ++f) EXPECT_EQ(a.quitStep(false, true), ArcadeRules::Event::None);
    EXPECT_FALSE(a.quitDialogOpen);
    EXPECT_EQ(a.quitStep(true, true), ArcadeRules::Event::QuitAsked);
    EXPECT_TRUE(a.quitDialogOpen);
    // Asked once: while the question is open a full gauge asks nothing more.
    EXPECT_EQ(a.quitStep(true, true), ArcadeRules::Event::None);
    // No: play goes on; the question can be asked again.
    EXPECT_EQ(a.answerQuit(false), ArcadeRules::Event::None);
    EXPECT_FALSE(a.playOver);
    EXPECT_EQ(a.answerQuit(true), ArcadeRules::Event::None) << "nothing asked";
    EXPECT_EQ(a.quitStep(true, true), ArcadeRules::Event::QuitAsked);
    EXPECT_EQ(a.answerQuit(true), ArcadeRules::Event::GameOver);
    EXPECT_TRUE(a.playOver);
    EXPECT_EQ(a.playsQuit, 1);
}

TEST(ArcadePlay, TheCountdownAnswersNoAndCoinsRestartIt)
{
    FakePlatform p;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, ArcadeSettings{}, aPlay);
    a.beginPlay(0);
    ASSERT_TRUE(a.openContinueDialog());
    for (int f = 0; f < ArcadeRules::kCountdownFrames - 100; ++f) ASSERT_EQ(a.creditStep(), ArcadeRules::Event::None);
    // A coin gives the full countdown again.
    p.remainCoins = 1;
    EXPECT_EQ(a.creditStep(), ArcadeRules::Event::None);
    EXPECT_EQ(a.countdown, ArcadeRules::kCountdownFrames - 1);
    int frames = 1;
    ArcadeRules::Event e = ArcadeRules::Event::None;
    while (e == ArcadeRules::Event::None && frames < 5000) e = a.creditStep(), ++frames;
    EXPECT_EQ(e, ArcadeRules::Event::GameOver);
    EXPECT_EQ(frames, ArcadeRules::kCountdownFrames);
    EXPECT_TRUE(a.playOver);
    EXPECT_FALSE(a.dialogOpen);
    EXPECT_FALSE(a.waitingForCoins);
}

TEST(ArcadePlay, NoAnswerIsTakenWhileTheEmoneyWindowIsOpen)
{
    FakePlatform p;
    p.credits = 1;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, ArcadeSettings{}, aPlay);
    a.beginPlay(0);
    ASSERT_TRUE(a.openContinueDialog());
    p.emoney = true;
    a.select(true);
    const int32_t countdown = a.countdown;
    for (int f = 0; f < 3000; ++f) ASSERT_EQ(a.creditStep(), ArcadeRules::Event::None);
    EXPECT_FALSE(a.dialogVisible);
    EXPECT_TRUE(a.dialogOpen);
    EXPECT_EQ(a.countdown, countdown) << "the countdown waits behind the window";
    EXPECT_EQ(p.continueCalls, 0);
    p.emoney = false;
    EXPECT_EQ(a.creditStep(), ArcadeRules::Event::Continued);
    EXPECT_TRUE(a.dialogVisible);
    EXPECT_EQ(p.continueCalls, 1);
}

TEST(ArcadePlay, ContinuesKeepTheBestPairAndTheModeCode)
{
    FakePlatform p;
    p.freePlay = true;
    ArcadePlayState aPlay;  // a play record of the test's own
    ArcadeRules a(p, ArcadeSettings{}, aPlay);
    a.rule = 0;
    a.beginPlay(0, ArcadeRules::Mode::Single);
    EXPECT_EQ(a.modeCode(), 7);
    EXPECT_EQ(a.playTimer, ArcadeRules::kSingleModeFrames);
    a.setCurrent(123456789u, 5000);
    EXPECT_EQ(a.currentScore, 99999999u);
    EXPECT_EQ(a.currentCount, 999u);
    ASSERT_TRUE(a.openContinueDialog());
    EXPECT_EQ(a.dialogKind, 1);
    EXPECT_EQ(a.answer(true), ArcadeRules::Event::SingleContinued);
    a.restartSingle();
    EXPECT_EQ(a.lives, 3);
    EXPECT_EQ(a.bestScore, 99999999u);
    EXPECT_EQ(a.currentScore, 0u);
    EXPECT_EQ(a.continueCount, 1);
    // A lower pair does not replace the best; an equal score with a higher count does.
    a.setCurrent(99999999u, 998);
    a.restartSingle();
    EXPECT_EQ(a.bestCount, 999u);
    a.bestCount = 10;
    a.setCurrent(99999999u, 11);
    a.restartSingle();
    EXPECT_EQ(a.bestCount, 11u);
    a.rule = 1;
    a.beginPlay(3, ArcadeRules::Mode::InShop);
    EXPECT_EQ(a.modeCode(), 4);
    a.beginPlay(3);
    EXPECT_EQ(a.modeCode(), 2);
}

// ---- the scene -----------------------------------------------------------------------------

const char kSpreadScript[] =
    "0 0 L\n20 0 D\n60 0 R\n80 0 D\n120 0 L\n124 0 -\n130 0 D\n180 0 R\n184 0 -\n190 0 D\n";

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        matchSetupLocal(1, 2, 0);
        for (int slot = 0; slot < 4; ++slot) matchSettings.entries[slot].inputSlot = static_cast<uint8_t>(slot);
        std::memset(::Input::inputPlayerStates, 0, sizeof ::Input::inputPlayerStates);
        taskSystemInit();
        std::string error;
        ASSERT_TRUE(Nubi::HeadlessMatch::parseScript(kSpreadScript, script_, error)) << error;
        randSeed(77);
        matchReturnSceneId = SceneId::MainMenu;
        sceneHistory.reset(SceneId::Title);
    }

    void TearDown() override
    {
        taskSystemInit();
        matchReturnSceneId = SceneId::None;
        fadeLevel = 0.0f;
    }

    uint16_t heldAt(int slot, uint32_t frame) const
    {
        uint16_t held = 0;
        for (const auto& e : script_)
            if (e.slot == slot && e.frame <= frame % 240) held = e.buttons;
        return held;
    }

    // Runs frames until the scene reaches a state (or a limit); true when reached.
    bool runUntil(HeadlessScene* scene, SceneState wanted, int limit = 60000)
    {
        for (int f = 0; f < limit; ++f) {
            runFrames(1);
            if (scene->state == wanted) return true;
        }
        return false;
    }

    void runFrames(int frames)
    {
        for (int f = 0; f < frames; ++f) {
            for (int slot = 0; slot < 4; ++slot) {
                ::Input::inputPlayerStates[slot].held = heldAt(slot, frame_);
                ::Input::inputPlayerStates[slot].trigger = 0;
            }
            taskManagerUpdate();
            taskDeleteDead();
            ++frame_;
        }
    }

    std::vector<Nubi::HeadlessMatch::ScriptEvent> script_;
    uint32_t frame_ = 0;
};

TEST_F(SceneFixture, AWholeMatchRunsToItsResultMenuAndLeaves)
{
    matchSettings.sceneKind = SceneKind::Versus;
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Menu));
    ASSERT_NE(scene->getManager(), nullptr);
    EXPECT_TRUE(scene->getManager()->isSetDecided());
    EXPECT_EQ(scene->menu.kind, 28);
    EXPECT_TRUE(scene->menu.open);
    EXPECT_EQ(scene->resumeState, SceneState::Leaving);
    EXPECT_GE(scene->setsStarted, 1);
    EXPECT_GT(frame_, 600u) << "games were played, not skipped";
    EXPECT_EQ(scene->getManager()->getSetWins(0), 1);
    EXPECT_EQ(scene->getManager()->getSetWins(1), 0);
    // Leave for the main menu through the menu's item 7 (return scene 5).
    scene->menu.chosen = 7;
    ASSERT_TRUE(runUntil(scene, SceneState::Left, 30));
    EXPECT_EQ(scene->exitReason, 6);
    EXPECT_EQ(scene->nextSceneId, SceneId::MainMenu);
    EXPECT_EQ(::nextSceneId, SceneId::MainMenu);
    EXPECT_EQ(matchReturnSceneId, SceneId::None) << "the return scene is consumed";
}

TEST_F(SceneFixture, PlayAgainFromTheResultMenuStartsTheNextMatchInTheSameScene)
{
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Menu));
    const int setsBefore = scene->setsStarted;
    scene->menu.chosen = 1;  // kind 28 is of mode 2: restart, set wins cleared
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 60));
    EXPECT_EQ(scene->setsStarted, setsBefore + 1);
    EXPECT_EQ(scene->exitReason, 0);
    for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(scene->getManager()->getSetWins(slot), 0);
}

// A match leaves through black: the screen darkens over 8 frames before the scene moves on,
// and a game that follows in the same scene comes back into full view before play.
TEST_F(SceneFixture, TheMatchLeavesThroughBlack)
{
    fadeLevel = 0.0f;
    auto* scene = new HeadlessScene(nullptr);
    // Frames until the scene reaches `wanted`: the first at black and the first darkening.
    struct Fade {
        int firstDark = -1, firstBlack = -1, reached = -1;
        float levelThen = 0.0f;
    };
    auto follow = [&](SceneState wanted, int limit) {
        Fade f;
        for (int i = 0; i < limit && f.reached < 0; ++i) {
            runFrames(1);
            if (f.firstDark < 0 && fadeLevel < 0.0f) f.firstDark = i;
            if (f.firstBlack < 0 && fadeLevel <= -16.0f) f.firstBlack = i;
            if (scene->state == wanted) {
                f.reached = i;
                f.levelThen = fadeLevel;
            }
        }
        return f;
    };
    ASSERT_TRUE(runUntil(scene, SceneState::Menu));
    EXPECT_EQ(fadeLevel, 0.0f) << "the match is seen while it is played";
    scene->menu.chosen = 1;  // play again
    const Fade again = follow(SceneState::Play, 200);
    ASSERT_GE(again.reached, 0);
    ASSERT_GE(again.firstBlack, 0) << "the next game starts from black";
    EXPECT_EQ(again.firstBlack - again.firstDark, 7) << "8 frames of darkening";
    EXPECT_EQ(again.levelThen, 0.0f) << "and is in full view when it is played";

    ASSERT_TRUE(runUntil(scene, SceneState::Menu));
    scene->menu.chosen = 7;  // the main menu
    const Fade left = follow(SceneState::Left, 200);
    ASSERT_GE(left.reached, 0);
    ASSERT_GE(left.firstBlack, 0);
    EXPECT_LT(left.firstBlack, left.reached) << "black before the scene moves on";
    EXPECT_EQ(left.levelThen, -16.0f) << "the next scene comes in from black";
    EXPECT_EQ(::nextSceneId, SceneId::MainMenu);
}

TEST_F(SceneFixture, NoReturnSceneGoesBackThroughTheHistory)
{
    matchReturnSceneId = SceneId::None;
    sceneHistory.reset(SceneId::Title);
    sceneHistory.push(SceneId::CharacterSelect);
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 20));
    scene->exitMatch(ExitReason::Return);
    EXPECT_EQ(scene->state, SceneState::Leave);
    EXPECT_EQ(scene->nextSceneId, SceneId::None);
    ASSERT_TRUE(runUntil(scene, SceneState::Left, 5));
    EXPECT_EQ(::nextSceneId, SceneId::CharacterSelect) << "the history's top scene, not a scene 29";
}

TEST_F(SceneFixture, UnknownExitReasonEndsTheMatch)
{
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 20));
    scene->exitMatch(ExitReason::Endless);
    EXPECT_EQ(scene->exitReason, 6);
    EXPECT_EQ(scene->state, SceneState::Leave);
    scene->exitMatch(42);
    EXPECT_EQ(scene->exitReason, 6);
    EXPECT_EQ(scene->state, SceneState::Leave);
}

TEST_F(SceneFixture, PauseOpensTheKindOfTheSceneAndResumes)
{
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 20));
    runFrames(200);
    Nubi::Manager* m = scene->getManager();
    ASSERT_TRUE(m->isRunning());
    scene->pauseRequested = 1;
    ASSERT_TRUE(runUntil(scene, SceneState::Menu, 2));
    EXPECT_EQ(scene->menu.kind, 27);
    EXPECT_EQ(scene->resumeState, SceneState::Play);
    EXPECT_FALSE(scene->areGameWorksRunning());
    EXPECT_TRUE(scene->isPlayFrozen());
    for (int group = 2; group < 8; ++group) {
        EXPECT_EQ(taskPauseCount(0, group), 1) << group;
        EXPECT_EQ(taskPauseCount(1, group), 1) << group;
    }
    EXPECT_EQ(taskPauseCount(0, 1), 0);
    EXPECT_EQ(taskPauseCount(1, 1), 0);
    // The play stands still while the menu is open, whatever the players hold.
    const uint32_t frame0 = m->getPlayer(0)->getFrame();
    const uint32_t frame1 = m->getPlayer(1)->getFrame();
    runFrames(120);
    EXPECT_EQ(scene->state, SceneState::Menu);
    EXPECT_EQ(m->getPlayer(0)->getFrame(), frame0);
    EXPECT_EQ(m->getPlayer(1)->getFrame(), frame1);
    EXPECT_TRUE(m->isRunning());
    scene->menu.chosen = 1;  // kind 27 is of mode 0: a plain resume
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 2));
    EXPECT_FALSE(scene->menu.open);
    EXPECT_EQ(scene->restartRequested, 0);
    EXPECT_TRUE(scene->areGameWorksRunning());
    EXPECT_FALSE(scene->isPlayFrozen());
    EXPECT_EQ(taskPauseCount(0, 2), 0);
    EXPECT_EQ(taskPauseCount(1, 2), 0);
    runFrames(10);
    EXPECT_GT(m->getPlayer(0)->getFrame(), frame0) << "play goes on after the resume";
    // Saving a replay with nothing recorded says so, and once the notice is read the menu comes
    // back for a choice.
    scene->pauseRequested = 1;
    ASSERT_TRUE(runUntil(scene, SceneState::Menu, 2));
    scene->menu.chosen = 20;
    runFrames(1);
    EXPECT_EQ(scene->replaySavePending, 1);
    ReplayDlg::ReplaySaveDialog* notice = ReplayDlg::replaySaveDialog;
    ASSERT_NE(notice, nullptr);
    for (int f = 0; f < 100 && !(notice->state == ReplayDlg::ReplaySaveDialog::kStateShowing && notice->message == 24); ++f)
        runFrames(1);
    ASSERT_EQ(notice->message, 24) << "the failure is told";
    EXPECT_EQ(scene->replaySavePending, 1) << "the menu waits for the notice";
    notice->answer(ReplayDlg::ReplaySaveDialog::kResultYes);
    for (int f = 0; f < 40 && scene->replaySavePending; ++f) runFrames(1);
    EXPECT_EQ(scene->replaySavePending, 0);
    EXPECT_TRUE(scene->menu.open);
    EXPECT_EQ(scene->menu.chosen, 0);
    EXPECT_EQ(scene->state, SceneState::Menu);
}

TEST_F(SceneFixture, TheStatisticsFollowTheMatchAndItsPause)
{
    statsSystemInit();
    statsSetMatchInfoSource(&oneUserMatchInfo<SceneKind::Versus>);
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 20));
    EXPECT_TRUE(statsMatchState().recorded);
    EXPECT_FALSE(statsMatchState().paused);
    scene->pauseRequested = 1;
    ASSERT_TRUE(runUntil(scene, SceneState::Menu, 2));
    EXPECT_TRUE(statsMatchState().paused);
    scene->menu.chosen = 1;
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 2));
    EXPECT_FALSE(statsMatchState().paused);
    // A scene that dies in the middle of a match closes the record.
    TaskBase::kill(scene);
    taskManagerUpdate();
    taskDeleteDead();
    EXPECT_FALSE(statsMatchState().recorded);
    statsSetMatchInfoSource(nullptr);
    statsSystemTerm();
}

// The play time does not count while a pause menu stands over the match; a question that
// suspends the match's statistics (the quit question, a challenger) holds the players.
TEST_F(SceneFixture, APauseHoldsThePlayTimeAndASuspendedRecordHoldsThePlayers)
{
    statsSystemInit();
    statsSetMatchInfoSource(&oneUserMatchInfo<SceneKind::Versus>);
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 20));
    runFrames(10);
    Nubi::Manager* m = scene->getManager();
    const uint32_t playedBefore = m->getPlayFrames();
    scene->pauseRequested = 1;
    ASSERT_TRUE(runUntil(scene, SceneState::Menu, 2));
    const uint32_t atPause = m->getPlayFrames();
    EXPECT_LE(atPause, playedBefore + 1);
    runFrames(100);
    EXPECT_EQ(m->getPlayFrames(), atPause) << "no play time under the pause menu";
    scene->menu.chosen = 1;
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 2));
    runFrames(10);
    EXPECT_GE(m->getPlayFrames(), playedBefore + 10);

    const uint32_t frameBefore = m->getPlayer(0)->getFrame();
    const uint32_t playedAtQuestion = m->getPlayFrames();
    statsMatchPause();
    runFrames(30);
    EXPECT_EQ(m->getPlayer(0)->getFrame(), frameBefore) << "the players wait under the question";
    EXPECT_EQ(m->getPlayFrames(), playedAtQuestion + 30) << "the play time runs on (the pause menu alone holds it)";
    statsMatchResume();
    runFrames(5);
    EXPECT_GT(m->getPlayer(0)->getFrame(), frameBefore) << "and play on once it is answered";
    TaskBase::kill(scene);
    taskManagerUpdate();
    taskDeleteDead();
    statsSetMatchInfoSource(nullptr);
    statsSystemTerm();
}

TEST_F(SceneFixture, NoPauseInANetworkMatch)
{
    matchSettings.matchKind = MatchKind::Network;
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 20));
    scene->pauseRequested = 1;
    EXPECT_FALSE(runUntil(scene, SceneState::Menu, 3));
}

TEST_F(SceneFixture, AttractDemoEndsAtItsFrameLimitOrOnStart)
{
    matchSetupLocal(1, 2, 2);
    matchSettings.sceneKind = SceneKind::AttractDemo;
    auto* scene = new HeadlessScene(nullptr);
    scene->demoFramesLeft = 30;
    ASSERT_TRUE(runUntil(scene, SceneState::Left, 100));
    EXPECT_EQ(scene->nextSceneId, SceneId::Logo);
    taskSystemInit();
    // It comes in from the black the first one left through.
    auto* pressed = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(pressed, SceneState::Play, 40));
    ::Input::inputPlayerStates[2].trigger = 0x0001;
    pressed->stepScene();
    EXPECT_EQ(pressed->demoStartPressed, 1);
    ASSERT_TRUE(runUntil(pressed, SceneState::Left, 30));
    EXPECT_EQ(pressed->nextSceneId, SceneId::CabinetEntry);
}

// The system display's prompt as a start press meets it: its press animation runs a few
// frames, then it hides.
struct PromptDisplay : ArcadeSystemDisplay {
    bool hasCountdown() const override { return false; }
    void startTimer(int32_t, int32_t) override {}
    void closeTimer() override {}
    void setTimerPaused(bool) override {}
    bool isTimeUp() const override { return false; }
    void showNewChallenger(int32_t) override {}
    bool isNewChallengerShown() const override { return false; }
    void pressStartPressed() override
    {
        ++presses;
        framesShown = 6;
    }
    bool isPressStartShown() const override { return framesShown > 0 && framesShown-- > 0; }
    void hidePressStart() override
    {
        ++hides;
        framesShown = 0;
    }
    int presses = 0;
    int hides = 0;
    mutable int framesShown = 0;
};

struct StartSounds : AssetLookupRecorder {
    StartSounds() : previous(assetLookupRecorder) { assetLookupRecorder = this; }
    ~StartSounds() override { assetLookupRecorder = previous; }
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Sound && l.index == 77) ++times;
    }
    int times = 0;
    AssetLookupRecorder* previous;
};

TEST_F(SceneFixture, AStartPressInTheDemoSoundsAndLeavesOnceThePromptHasPlayedItsPress)
{
    matchSetupLocal(1, 2, 2);
    matchSettings.sceneKind = SceneKind::AttractDemo;
    PromptDisplay prompt;
    arcadeSystemDisplay = &prompt;
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 40));
    StartSounds sounds;
    ::Input::inputPlayerStates[2].trigger = 0x0001;
    scene->stepScene();
    ::Input::inputPlayerStates[2].trigger = 0;
    EXPECT_EQ(scene->demoStartPressed, 1);
    EXPECT_EQ(prompt.presses, 1);
    EXPECT_EQ(sounds.times, 1);
    runFrames(3);
    EXPECT_LT(scene->state, SceneState::Leaving) << "the prompt still plays its press";
    const bool left = runUntil(scene, SceneState::Left, 40);
    arcadeSystemDisplay = nullptr;
    ASSERT_TRUE(left);
    EXPECT_EQ(scene->nextSceneId, SceneId::CabinetEntry);
    EXPECT_EQ(prompt.presses, 1);
    EXPECT_EQ(sounds.times, 1);
}

// A start call that shows for a few frames (asked once a frame while it is waited for).
class SlowStartCall : public Nubi::Effect::Null {
public:
    void gameStart() override { framesLeft = length; }
    bool isGameStartDone() override { return framesLeft <= 0 || --framesLeft <= 0; }
    int length = 5;
    int framesLeft = 0;
};

// The frames from the start of play until a player's first piece comes in (-1: none yet).
struct FirstPieces {
    int frames[2] = {-1, -1};
    void note(Nubi::Manager& manager, int frame)
    {
        for (int slot = 0; slot < 2; ++slot) {
            Nubi::Player::NubiPlayerBase* p = manager.getMatchPlayer(slot);
            if (frames[slot] < 0 && p && p->getOperator() && p->getOperator()->isActive()) frames[slot] = frame;
        }
    }
};

// The computers think through the start call: a computer's first piece comes in on the frame
// the person's does, and the game played is the same whether the call showed for no frame (a
// replay checked without any presentation), a few, or for longer than any call lasts.
TEST_F(SceneFixture, TheComputersThinkThroughTheStartCallAndPlayTheSameGameHoweverLongItShows)
{
    script_.clear();  // the person holds nothing: the game follows from its start alone
    static SlowStartCall call;  // outlives the scenes, which the fixture ends later
    struct Played {
        int length;
        FirstPieces pieces;
        uint64_t hash = 0;
    };
    std::vector<Played> played;
    for (const int length : {0, 5, 300}) {
        SCOPED_TRACE(length);
        taskSystemInit();
        randSeed(77);
        matchSetupLocal(1, 2, 1);
        auto* scene = new HeadlessScene(nullptr);
        for (int f = 0; f < 20 && !scene->getManager(); ++f) runFrames(1);
        Nubi::Manager* manager = scene->getManager();
        ASSERT_NE(manager, nullptr);
        call.length = length;
        manager->setEffectDispatcher(&call);
        ASSERT_TRUE(runUntil(scene, SceneState::Play, 400));
        Played p{length, {}, 0};
        for (int f = 1; f < 60 * 60 * 5 && !manager->isStopped(); ++f) {
            runFrames(1);
            p.pieces.note(*manager, f);
        }
        ASSERT_TRUE(manager->isStopped()) << "the game was decided";
        p.hash = Nubi::hashGame(*manager);
        played.push_back(p);
    }
    for (const Played& p : played) {
        EXPECT_GT(p.pieces.frames[0], 0) << p.length;
        EXPECT_EQ(p.pieces.frames[1], p.pieces.frames[0])
            << "a call of " << p.length << " frames: the computer's first piece came " << p.pieces.frames[1]
            << " frames after the start, the person's " << p.pieces.frames[0];
        EXPECT_EQ(p.hash, played[0].hash) << "a call of " << p.length << " frames played another game";
    }
}

// At a set's result the set counter takes the set wins: outside a network match each slot's
// counter becomes its wins; a network match's counters run on over its rematches and are kept
// by display position, this cabinet's player first, so on the cabinet of slot 1 its player's
// wins go to counter 0.
TEST_F(SceneFixture, TheResultCountsANetworkMatchsSetsByDisplayPosition)
{
    struct Case {
        int matchKind;
        uint16_t before[2];
        // The counter each slot's wins go to, and whether they are added to what it held.
        int counterOf[2];
        bool adds;
    };
    const Case cases[] = {
        {MatchKind::Ordinary, {3, 7}, {0, 1}, false},
        {MatchKind::Network, {3, 7}, {1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matchKind);
        taskSystemInit();
        matchSetupLocal(1, 2, 0);
        for (int slot = 0; slot < 4; ++slot) matchSettings.entries[slot].inputSlot = static_cast<uint8_t>(slot);
        matchSettings.matchKind = c.matchKind;
        matchSettings.localSlot = 1;
        savedSetCounts[0] = c.before[0];
        savedSetCounts[1] = c.before[1];
        auto* scene = new HeadlessScene(nullptr);
        const bool result = runUntil(scene, SceneState::Menu);
        savedSetCounts[0] = savedSetCounts[1] = 0;
        ASSERT_TRUE(result);
        const Nubi::Manager* manager = scene->getManager();
        ASSERT_NE(manager->getSetWins(0), manager->getSetWins(1)) << "one side won the set";
        for (int slot = 0; slot < 2; ++slot) {
            const int counter = c.counterOf[slot];
            const int expected = (c.adds ? c.before[counter] : 0) + manager->getSetWins(slot);
            EXPECT_EQ(scene->getSetCounter()->target[counter], expected) << "slot " << slot;
        }
    }
}

// The attract demo's clock runs from its start call on, whether or not the call has ended: a
// demo whose call shows longer than its frames leaves while the call is still up.
TEST_F(SceneFixture, TheDemosClockRunsFromItsStartCall)
{
    matchSetupLocal(1, 2, 2);
    matchSettings.sceneKind = SceneKind::AttractDemo;
    auto* scene = new HeadlessScene(nullptr);
    for (int f = 0; f < 20 && !scene->getManager(); ++f) runFrames(1);
    ASSERT_NE(scene->getManager(), nullptr);
    static SlowStartCall call;  // outlives the scene, which the fixture ends later
    call.length = 100;
    scene->getManager()->setEffectDispatcher(&call);
    scene->demoFramesLeft = 30;
    ASSERT_TRUE(runUntil(scene, SceneState::StartCallWait, 100));
    int frames = 1;  // the call began in the frame that ended in it
    while (scene->state == SceneState::StartCallWait && frames < 200) {
        runFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 30) << "frames of the demo from its start call to its end";
    EXPECT_GE(scene->state, SceneState::Leaving);
    EXPECT_GT(call.framesLeft, 0) << "the call still shows";
    EXPECT_EQ(scene->exitReason, ExitReason::Return);
}

std::vector<std::string> heardLabels;
bool hearLabel(const char* label)
{
    heardLabels.emplace_back(label);
    return true;
}

// The player's activity line is brought up to date as play starts and at the result.
TEST_F(SceneFixture, ThePresenceStatusIsUpdatedAsPlayStartsAndAtTheResult)
{
    presenceStatus = PresenceStatus{};
    presenceStatus.setKind(3);
    presenceStatus.sent = false;
    auto* scene = new HeadlessScene(nullptr);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 100));
    EXPECT_TRUE(presenceStatus.sent) << "updated at the start of play";
    presenceStatus.setKind(4);
    ASSERT_FALSE(presenceStatus.sent);
    ASSERT_TRUE(runUntil(scene, SceneState::Menu));
    EXPECT_TRUE(presenceStatus.sent) << "updated at the result";
    presenceStatus = PresenceStatus{};
}

TEST_F(SceneFixture, AScriptedMatchHearsItsPlayRoutineOnceAsPlayStarts)
{
    auto* scene = new HeadlessScene(nullptr);
    for (int f = 0; f < 20 && !scene->getManager(); ++f) runFrames(1);
    ASSERT_NE(scene->getManager(), nullptr);
    static SlowStartCall call;  // outlives the scene, which the fixture ends later
    scene->getManager()->setEffectDispatcher(&call);
    heardLabels.clear();
    Nubi::scriptHookRunner = &hearLabel;
    const bool playing = runUntil(scene, SceneState::Play, 100);
    runFrames(3);
    Nubi::scriptHookRunner = nullptr;
    ASSERT_TRUE(playing);
    EXPECT_EQ(std::count(heardLabels.begin(), heardLabels.end(), std::string("phase_nubi_main")), 1)
        << "the start call showed for several frames";
}

TEST_F(SceneFixture, ArcadeTimerRunsOutToGameOverInTheScene)
{
    matchSettings.sceneKind = SceneKind::Endless;
    FakePlatform p;
    ArcadeSettings s;
    s.minutesPerLife = 1;
    s.continuesAllowed = true;
    ArcadePlayState rulesPlay;  // a play record of the test's own
    ArcadeRules rules(p, s, rulesPlay);
    rules.beginPlay(1);
    // The internet matching looks for an opponent while the waiting game runs.
    support::RecordingNetworkManager network;
    network.phase = 1;
    support::ScopedNetworkManager installed(&network);
    auto* scene = new HeadlessScene(nullptr);
    scene->setArcade(&rules);
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 20));
    EXPECT_EQ(network.cancelMatchingCalls, 0u);
    for (int f = 0; f < 4000 && !rules.dialogOpen; ++f) runFrames(1);
    ASSERT_TRUE(rules.dialogOpen);
    EXPECT_EQ(rules.lives, 0);
    EXPECT_EQ(network.cancelMatchingCalls, 1u) << "no life left: the search ends";
    EXPECT_FALSE(rules.matching);
    scene->answerContinue(false);
    runFrames(1);
    EXPECT_EQ(scene->playOver, 1);
    ASSERT_TRUE(runUntil(scene, SceneState::Left, 10));
    EXPECT_EQ(scene->exitReason, 6);
}

// The demo's press-start prompt gives way to the loading screen: once the screen has gone,
// the prompt is hidden, and in the demo alone.
TEST_F(SceneFixture, TheDemoHidesThePressStartPromptWhenTheLoadingScreenHasGone)
{
    for (const bool demo : {true, false}) {
        taskSystemInit();
        matchSetupLocal(1, 2, 2);
        matchSettings.sceneKind = demo ? SceneKind::AttractDemo : SceneKind::Versus;
        PromptDisplay prompt;
        arcadeSystemDisplay = &prompt;
        auto* scene = new HeadlessScene(nullptr);
        nowloadingAcquire(&scene->loadingHeld);
        bool sawWait = false;
        for (int f = 0; f < 40 && scene->state != SceneState::Play; ++f) {
            runFrames(1);
            if (scene->state == SceneState::LoadingWait) sawWait = true;
            if (scene->state < SceneState::FadeIn) {
                EXPECT_EQ(prompt.hides, 0) << "not before the screen has gone";
            }
        }
        arcadeSystemDisplay = nullptr;
        EXPECT_TRUE(sawWait) << "the scene waits for the screen to leave";
        EXPECT_EQ(scene->state, SceneState::Play);
        EXPECT_FALSE(scene->loadingHeld) << "the scene's reference is let go";
        EXPECT_EQ(nowloadingHolder, nullptr);
        EXPECT_EQ(prompt.hides, demo ? 1 : 0) << (demo ? "demo" : "versus");
    }
}

// A headless scene with a ranking screen of its own that is done when the test says so, and
// a cut-in display that counts the restarts it hears of.
struct RestartCutIns : Nubi::CutIn::Null {
    void matchRestart() override { ++restarts; }
    int restarts = 0;
};

class RankedScene : public HeadlessScene {
public:
    explicit RankedScene(RestartCutIns& cutIns) : HeadlessScene(nullptr), cutIns_(cutIns) {}
    void setupMatch() override
    {
        HeadlessScene::setupMatch();
        if (manager) manager->setCutInDisplay(&cutIns_);
    }
    bool hasRankingScreen() const override { return ranking; }
    bool isRankingScreenDone() override
    {
        ++rankingPolls;
        return rankingDone;
    }
    void onMatchRestart() override { ++restarts; }
    bool ranking = true;
    bool rankingDone = false;
    int rankingPolls = 0;
    int restarts = 0;

private:
    RestartCutIns& cutIns_;
};

// After the record screen a scene with a ranking screen shows it until it is done; the
// result follows 300 frames (or a skip) later. A scene without one goes on at once.
TEST_F(SceneFixture, TheRankingScreenHoldsTheResultUntilItIsDone)
{
    static RestartCutIns cutIns;  // outlives the scene, which the fixture ends later
    auto* scene = new RankedScene(cutIns);
    ASSERT_TRUE(runUntil(scene, SceneState::RankingScreen));
    EXPECT_EQ(scene->waitFrames, 300);
    runFrames(20);
    EXPECT_EQ(scene->state, SceneState::RankingScreen) << "it waits for the screen";
    EXPECT_GE(scene->rankingPolls, 20);
    scene->rankingDone = true;
    runFrames(1);
    EXPECT_EQ(scene->state, SceneState::NextGame);
    int frames = 0;
    while (scene->state == SceneState::NextGame && frames < 400) {
        runFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 300) << "the 300 frames set for the ranking screen are waited out after it";
    EXPECT_TRUE(runUntil(scene, SceneState::Menu, 10));

    taskSystemInit();
    auto* plain = new RankedScene(cutIns);
    plain->ranking = false;
    bool sawRanking = false;
    for (int f = 0; f < 60000 && plain->state != SceneState::Menu; ++f) {
        runFrames(1);
        if (plain->state == SceneState::RankingScreen) sawRanking = true;
    }
    EXPECT_EQ(plain->state, SceneState::Menu);
    EXPECT_FALSE(sawRanking);
    EXPECT_EQ(plain->rankingPolls, 0);
}

// Ending the match for a restart tells the cut-in display (through the manager) and the
// scene; the next game of a set does neither.
TEST_F(SceneFixture, ARestartTellsTheCutInDisplayAndTheSceneOnce)
{
    static RestartCutIns cutIns;  // outlives the scene, which the fixture ends later
    cutIns.restarts = 0;
    auto* scene = new RankedScene(cutIns);
    scene->ranking = false;
    int gamesPlayed = 0;
    for (int f = 0; f < 60000 && scene->state != SceneState::Menu; ++f) {
        const SceneState before = scene->state;
        runFrames(1);
        if (before == SceneState::NextMatch && scene->state != SceneState::NextMatch) ++gamesPlayed;
    }
    ASSERT_EQ(scene->state, SceneState::Menu);
    EXPECT_EQ(cutIns.restarts, 0) << gamesPlayed << " further games of the set";
    EXPECT_EQ(scene->restarts, 0);
    scene->menu.chosen = 1;  // play again
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 200));
    EXPECT_EQ(cutIns.restarts, 1);
    EXPECT_EQ(scene->restarts, 1);
    EXPECT_EQ(scene->gameRunning, 1) << "the new match is running";
}

// A scene that always wants the handicap menu, as a handicap match does: the scene base asks
// it only when a match begins, so the menu opens before the first game of each match, not
// before the later games of the set, and a new match from the result menu opens it again.
TEST_F(SceneFixture, TheHandicapMenuOpensOnceAMatchAndAgainForTheNextMatch)
{
    matchSettings.sceneKind = SceneKind::Versus;
    auto* scene = new match_test_support::HandicapAskingScene(nullptr);
    int gamesStarted = 0;
    for (int f = 0; f < 60000 && scene->state != SceneState::Menu; ++f) {
        const SceneState before = scene->state;
        runFrames(1);
        if (before != SceneState::Play && scene->state == SceneState::Play) {
            ++gamesStarted;
            EXPECT_EQ(scene->handicapMenuOpenings, 1u) << "game " << gamesStarted;
        }
    }
    ASSERT_EQ(scene->state, SceneState::Menu);
    ASSERT_GE(gamesStarted, 2) << "a set of more than one game";
    EXPECT_EQ(scene->handicapMenuOpenings, 1u);
    scene->menu.chosen = 1;  // play again
    ASSERT_TRUE(runUntil(scene, SceneState::Play, 200));
    EXPECT_EQ(scene->handicapMenuOpenings, 2u) << "the new match asks again";
}

} // namespace

} // namespace in_game_scene_test
