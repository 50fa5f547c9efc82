#include "InGameSceneFixture.h"
#include "match/MatchSetup.h"
#include "OneUserMatchInfo.h"
#include "runtime/SceneId.h"
#include "support/VynFolderFixture.h"

#include "cabinet/CabinetOverlays.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/Allocator.h"
#include "match/ArcadeOverlays.h"
#include "match/ArcadeRules.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "match/ReplayRecord.h"
#include "online/ReplayFormat.h"
#include "runtime/ExtSaveDataUtility.h"
#include "runtime/FileArchive.h"
#include "runtime/FrameState.h"
#include "runtime/ResDat.h"
#include "runtime/Stats.h"
#include "solo/ReplaySaveDialog.h"
#include "online/ArcadePlayState.h"
#include "online/KestoManager.h"
#include "platform/AssetReport.h"
#include "online/NetworkManager.h"
#include "rules/MatchServices.h"
#include "rules/Score.h"
#include "support/RecordingNetworkManager.h"
#include "support/ScopedNetworkManager.h"

#include <memory>
#include <utility>
#include <vector>

namespace in_game_scene_arcade_test {

namespace {

using namespace Nubi::Main;

// Frames a new match scene takes to its first game in play: it stands still while its reads
// arrive and its textures and layouts are made ahead, a few a frame, behind the loading screen,
// and then the first game comes in over 16 frames from the fade the scene was built behind.
constexpr int kSetUpFrames = 80;

constexpr VynPlayKind kPlay{0, 101};

// An arcade play on the cabinet's platform library, driven through its test interface: coins,
// credits, the clock and the closing time. The library steps once a frame before the tasks.
class ArcadeOnPlatform : public VynFolderFixture, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        useSettings("coins_per_credit = 2\ngame_cost = 1\n");
        startSystems();
        // Each play starts from a reset play record, as after start-up or a game over.
        arcadePlayState.reset();
        beforeTasks = [] { Core_execute(); };
        matchSetupLocal(1, 2, 0);
        matchSettings.sceneKind = SceneKind::Endless;
        scriptHumans();
        settings.minutesPerLife = 1;
        settings.livesPerContinue = 3;
        settings.closingMarginMinutes = 10;
    }

    void TearDown() override
    {
        kestoManager = nullptr;
        stopSystems();
        VynFolderFixture::TearDown();
    }

    // Start the play on the platform with one paid credit.
    void beginPaidPlay()
    {
        VynTest::setCredits(1, 0);
        uint8_t out[4] = {};
        ASSERT_TRUE(Sequence_beginPlay(kPlay, 0, out, 1));
        ASSERT_EQ(Credit_getCredit(), 0);
    }

    // A paid single play (three lives) whose first endless game is in play; its rules are
    // `single`.
    void startSinglePlay()
    {
        beginPaidPlay();
        singlePlatform = std::make_unique<VynArcadePlatform>(kPlay.accounting);
        single = std::make_unique<ArcadeRules>(*singlePlatform, settings);
        single->beginPlay(3, ArcadeRules::Mode::Single);
        arcadePlay = single.get();
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    }

    // Runs the scene with the play until the lives are gone (the timer is short).
    void playUntilTheLastLifeRunsOut(ArcadeRules& rules, int lives)
    {
        rules.beginPlay(lives);
        arcadePlay = &rules;
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
        EXPECT_EQ(inGameScene->state, SceneState::Play);
        rules.playTimer = 40.0f;
        ASSERT_TRUE(runUntil([&] { return rules.dialogOpen || rules.playOver; }, 4000));
    }

    void oneFrame() { runUntil([] { return false; }, 1); }

    // A network set played to its result menu: slot 1 drops every piece at once into the
    // middle column, so it tops out long before slot 0, which spreads its pieces, whatever
    // the games' seeds. The match effects are left out, since their random draws (from the
    // program-wide generator, which also gives each game its seed) would give a second set
    // another seed.
    Base* playNetworkSetToItsMenu()
    {
        extraHeld[1] = Nubi::HeadlessMatch::buttonsFor(Nubi::Input::kCommandDown);
        if (!sceneSwitchStart(SceneId::Match2P)) return nullptr;
        if (!runUntil([&] { return inGameScene && inGameScene->getManager(); }, 200)) return nullptr;
        inGameScene->getManager()->setEffectDispatcher(&noEffects);
        if (!runUntilState(SceneState::Menu, 20000)) return nullptr;
        return inGameScene;
    }
    Nubi::Effect::Null noEffects;

    ArcadeSettings settings;
    std::unique_ptr<VynArcadePlatform> singlePlatform;
    std::unique_ptr<ArcadeRules> single;
};

TEST_F(ArcadeOnPlatform, ContinueWaitsForCoinsThenIsChargedOnceAndResetsTheLives)
{
    beginPaidPlay();
    VynArcadePlatform platform;  // the game settings' play byte
    ArcadeRules rules(platform, settings);
    playUntilTheLastLifeRunsOut(rules, 1);
    ASSERT_TRUE(rules.dialogOpen);
    EXPECT_EQ(rules.lives, 0);
    EXPECT_FALSE(rules.creditsPaid);
    EXPECT_TRUE(rules.waitingForCoins);
    // A yes without credit is not taken.
    inGameScene->answerContinue(true);
    oneFrame();
    EXPECT_TRUE(rules.dialogOpen);
    EXPECT_EQ(rules.continueCount, 0);
    // One coin of two: the count of missing coins shows.
    VynTest::insertCoin(1);
    runUntil([] { return false; }, 2);
    EXPECT_EQ(Credit_getRemain(), 1);
    EXPECT_EQ(rules.coinsMissing, 1);
    EXPECT_FALSE(rules.creditsPaid);
    VynTest::insertCoin(2);
    runUntil([] { return false; }, 2);
    EXPECT_EQ(Credit_getCredit(), 1);
    EXPECT_TRUE(rules.creditsPaid);
    EXPECT_TRUE(rules.mayContinue);
    inGameScene->answerContinue(true);
    oneFrame();
    EXPECT_FALSE(rules.dialogOpen);
    EXPECT_EQ(Credit_getCredit(), 0) << "the platform charged the continue";
    // The lives come on the next frame (no display counts them up here).
    oneFrame();
    EXPECT_EQ(rules.lives, 3);
    EXPECT_EQ(rules.continueCount, 1);
    EXPECT_EQ(rules.playTimer, 3600.0f);
    // A second yes finds nothing to answer.
    inGameScene->answerContinue(true);
    oneFrame();
    EXPECT_EQ(rules.lives, 3);
    EXPECT_EQ(rules.continueCount, 1);
    // The play goes on in the same scene.
    runUntil([] { return false; }, 30);
    EXPECT_EQ(currentSceneId, SceneId::Match2P);
    EXPECT_EQ(inGameScene->playOver, 0);
}

// The continue question suspends the match's record and so holds the players; once a
// continue is bought they play on, after the start effect or, with the effects off, at once.
class ContinueInPlay : public ArcadeOnPlatform, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ArcadeOnPlatform::SetUp();
        statsSystemInit();
        statsSetMatchInfoSource(&oneUserMatchInfo<SceneKind::Endless>);
    }
    void TearDown() override
    {
        ArcadeOnPlatform::TearDown();
        statsSetMatchInfoSource(nullptr);
        statsSystemTerm();
    }
};

TEST_P(ContinueInPlay, ABoughtContinueLetsThePlayersPlayOn)
{
    beginPaidPlay();
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    playUntilTheLastLifeRunsOut(rules, 1);
    ASSERT_TRUE(rules.dialogOpen);
    ASSERT_TRUE(statsMatchState().recorded);
    EXPECT_TRUE(statsMatchState().paused) << "the question suspends the record";
    Nubi::Manager* m = inGameScene->getManager();
    const uint32_t held = m->getPlayer(0)->getFrame();
    runUntil([] { return false; }, 20);
    EXPECT_EQ(m->getPlayer(0)->getFrame(), held) << "the players wait under the question";
    inGameScene->effectsEnabled = GetParam() ? 1 : 0;
    VynTest::setCredits(1, 0);
    runUntil([] { return false; }, 2);
    inGameScene->answerContinue(true);
    oneFrame();
    ASSERT_FALSE(rules.dialogOpen);
    EXPECT_TRUE(runUntil([&] { return m->getPlayer(0)->getFrame() > held; }, 600)) << "the play never went on";
    EXPECT_FALSE(statsMatchState().paused);
}

INSTANTIATE_TEST_SUITE_P(StartEffect, ContinueInPlay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_F(ArcadeOnPlatform, AContinueThePlatformRefusesIsNotGranted)
{
    // Credit but no play running on the platform: the booking is refused.
    VynTest::setCredits(1, 0);
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    playUntilTheLastLifeRunsOut(rules, 1);
    ASSERT_TRUE(rules.dialogOpen);
    EXPECT_TRUE(rules.creditsPaid);
    inGameScene->answerContinue(true);
    oneFrame();
    EXPECT_EQ(rules.lives, 0);
    EXPECT_EQ(rules.continueCount, 0);
    EXPECT_TRUE(rules.dialogOpen) << "still asking";
    EXPECT_EQ(Credit_getCredit(), 1) << "nothing was charged";
    // No: game over, and the scene leaves for the return scene.
    matchReturnSceneId = SceneId::GameOver;
    inGameScene->answerContinue(false);
    oneFrame();
    EXPECT_EQ(inGameScene->playOver, 1);
    ASSERT_TRUE(runUntilScene(SceneId::GameOver, 30));
}

TEST_F(ArcadeOnPlatform, TwoLivesRunOutOneByOneBeforeTheQuestion)
{
    beginPaidPlay();
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    rules.beginPlay(2);
    arcadePlay = &rules;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    rules.playTimer = 20.0f;
    ASSERT_TRUE(runUntil([&] { return rules.lives == 1; }, 100));
    EXPECT_EQ(rules.playTimer, 3599.0f) << "a fresh life's time, counted from the frame it was given";
    EXPECT_FALSE(rules.dialogOpen);
    EXPECT_EQ(rules.livesLostToTimer, 1);
}

// How often sound effect `id` is asked for while it is installed.
class SoundCount : public AssetLookupRecorder {
public:
    explicit SoundCount(int id) : id_(id), previous_(assetLookupRecorder) { assetLookupRecorder = this; }
    ~SoundCount() override { assetLookupRecorder = previous_; }
    void lookup(const AssetLookup& l) override
    {
        if (l.kind == AssetLookupKind::Sound && l.index == id_) ++times;
    }
    int times = 0;

private:
    int id_;
    AssetLookupRecorder* previous_;
};

TEST_F(ArcadeOnPlatform, EachLifeTheTimerTakesSoundsOnce)
{
    constexpr int kSeLifeLost = 156;
    beginPaidPlay();
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    rules.beginPlay(2);
    arcadePlay = &rules;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    SoundCount lifeLost(kSeLifeLost);
    rules.playTimer = 20.0f;
    ASSERT_TRUE(runUntil([&] { return rules.lives == 1; }, 100));
    runUntil([] { return false; }, 30);
    EXPECT_EQ(lifeLost.times, 1);
    // The last life: the continue question follows the sound.
    rules.playTimer = 20.0f;
    ASSERT_TRUE(runUntil([&] { return rules.dialogOpen; }, 100));
    runUntil([] { return false; }, 30);
    EXPECT_EQ(rules.lives, 0);
    EXPECT_EQ(lifeLost.times, 2);
}

TEST_F(ArcadeOnPlatform, NearClosingTimeNoContinueIsOfferedAndThePlayEnds)
{
    beginPaidPlay();
    VynTest::setCredits(3, 0);
    // 20:55 local time, closing at 21:00: five minutes, inside the ten-minute margin.
    const int64_t day = 1767225600;  // a midnight, UTC
    VynTest::setClock(day + 20 * 3600 + 55 * 60);
    VynTest::setClosingTime(21, 0);
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    EXPECT_TRUE(rules.closingRefuses());
    matchReturnSceneId = SceneId::GameOver;
    playUntilTheLastLifeRunsOut(rules, 1);
    EXPECT_FALSE(rules.dialogOpen);
    EXPECT_TRUE(rules.playOver);
    EXPECT_EQ(inGameScene->playOver, 1);
    ASSERT_TRUE(runUntilScene(SceneId::GameOver, 30));
    EXPECT_EQ(Credit_getCredit(), 3) << "nothing charged";
}

TEST_F(ArcadeOnPlatform, OutsideTheMarginTheQuestionIsOffered)
{
    beginPaidPlay();
    const int64_t day = 1767225600;
    VynTest::setClock(day + 20 * 3600 + 49 * 60);
    VynTest::setClosingTime(21, 0);
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    EXPECT_FALSE(rules.closingRefuses());
    playUntilTheLastLifeRunsOut(rules, 1);
    EXPECT_TRUE(rules.dialogOpen);
    EXPECT_FALSE(rules.playOver);
}

TEST_F(ArcadeOnPlatform, TheAttractDemoIgnoresStartNearClosingTime)
{
    KestoManager online;
    online.settings.closeMinutesPlay = 10;
    kestoManager = &online;
    const int64_t day = 1767225600;
    VynTest::setClock(day + 20 * 3600 + 58 * 60);
    VynTest::setClosingTime(21, 0);
    matchSetupAttractDemo(AttractDescriptor{1, 2});
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    pressOnce(0, 0x0001);
    runUntil([] { return false; }, 3);
    EXPECT_EQ(inGameScene->demoStartPressed, 0);
    // After closing time's margin has passed (the next day's closing is far), a press counts.
    VynTest::setClock(day + 21 * 3600 + 5 * 60);
    pressOnce(0, 0x0001);
    ASSERT_TRUE(runUntilScene(SceneId::CabinetEntry, 30));
    kestoManager = nullptr;
}

TEST_F(ArcadeOnPlatform, TheEmoneyWindowHoldsTheAnswerUntilItCloses)
{
    beginPaidPlay();
    VynTest::setCredits(1, 0);
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    playUntilTheLastLifeRunsOut(rules, 1);
    ASSERT_TRUE(rules.dialogOpen);
    ASSERT_TRUE(rules.creditsPaid);
    VynTest::setEmoneyWindowOpen(true);
    oneFrame();
    const int32_t countdown = rules.countdown;
    inGameScene->answerContinue(true);
    runUntil([] { return false; }, 30);
    EXPECT_TRUE(rules.dialogOpen);
    EXPECT_FALSE(rules.dialogVisible);
    EXPECT_EQ(rules.lives, 0);
    EXPECT_EQ(rules.countdown, countdown);
    EXPECT_EQ(Credit_getCredit(), 1);
    VynTest::setEmoneyWindowOpen(false);
    oneFrame();
    EXPECT_TRUE(rules.dialogVisible);
    EXPECT_FALSE(rules.dialogOpen);
    oneFrame();
    EXPECT_EQ(rules.lives, 3);
    EXPECT_EQ(Credit_getCredit(), 0);
}

TEST_F(ArcadeOnPlatform, AnUnansweredQuestionRunsOutAndEndsThePlay)
{
    beginPaidPlay();
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    matchReturnSceneId = SceneId::GameOver;
    playUntilTheLastLifeRunsOut(rules, 1);
    ASSERT_TRUE(rules.dialogOpen);
    const uint32_t opened = frame_;
    ASSERT_TRUE(runUntil([&] { return !rules.dialogOpen; }, 2 * ArcadeRules::kCountdownFrames));
    // The countdown runs from the frame the question opened in.
    EXPECT_EQ(frame_ - opened + 1, static_cast<uint32_t>(ArcadeRules::kCountdownFrames));
    EXPECT_TRUE(rules.playOver);
    ASSERT_TRUE(runUntilScene(SceneId::GameOver, 30));
}

// The continue question as the cabinet shows it: the question's window and the system
// display's countdown with their layouts, over the scene of a paid play whose credit is
// spent. Frames are 16 ms apart on the frame clock, so the countdown follows the frames,
// not the machine.
class QuestionOnScreen : public ArcadeOnPlatform {
protected:
    using Dialog = vyn3SystemDlg::Vyn3SystemDialog;
    static constexpr uint64_t kFrameMs = 16;
    // With its layouts the scene takes longer to its first game.
    static constexpr int kSetUpFramesOnScreen = 1000;

    void SetUp() override
    {
        ArcadeOnPlatform::SetUp();
        fileSystemInit();
        resDatSystemInit();
        allocatorBefore_ = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        Flitmark::setScreenSize(Flitmark::packScreenSize(1920, 1080));
        setArcadeOverlaysMaker(&CabinetOverlays::make);
        display = new Vyn3SystemDisp(nullptr, nullptr);
        ASSERT_TRUE(display->timerLayer()) << "common/vyn3_system.narc did not load";
        frameStartTime = 1000000;
        beforeTasks = [] {
            Core_execute();
            frameStartTime += kFrameMs;
            // Nothing draws here: last frame's draw lists go.
            drawListClearHeads();
        };
    }
    void TearDown() override
    {
        ArcadeOnPlatform::TearDown();
        drawListInit();
        resDatSystemTerm();
        fileSystemTerm();
        // The tests after this one build no layouts, as before it.
        if (allocatorBefore_) Flitmark::setAllocator(allocatorBefore_);
        else Flitmark::clearAllocator();
    }

    // The question of a play in `mode` with no credit left: the lives' question when the
    // last life's time runs out, the single play's when its time is up. It waits for a
    // choice, on NO.
    void openQuestion(ArcadeRules::Mode mode)
    {
        beginPaidPlay();
        platform = std::make_unique<VynArcadePlatform>(kPlay.accounting);
        rules = std::make_unique<ArcadeRules>(*platform, settings);
        rules->beginPlay(mode == ArcadeRules::Mode::Single ? ArcadeRules::kSingleModeLives : 1, mode);
        arcadePlay = rules.get();
        ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
        ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFramesOnScreen));
        rules->playTimer = 30.0f;
        ASSERT_TRUE(runUntil([&] { return rules->dialogOpen || rules->playOver; }, 3000));
        ASSERT_TRUE(rules->dialogOpen);
        ASSERT_EQ(rules->dialogKind, mode == ArcadeRules::Mode::Single ? 1 : 0);
        ASSERT_FALSE(rules->mayContinue);
        auto* overlays = dynamic_cast<CabinetOverlays*>(rules->clock);
        ASSERT_NE(overlays, nullptr) << "the countdown is the system display's";
        question = overlays->continueDialog();
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(runUntil([&] { return question->getState() == Dialog::kWaiting; }, 300));
        ASSERT_EQ(question->getChoice(), 1) << "the question opens on NO";
        ASSERT_TRUE(display->isTimerShown());
    }

    void frames(int count) { runUntil([] { return false; }, count); }
    // A button of player 1 pressed for one frame.
    void press(uint32_t button)
    {
        pressOnce(0, button);
        oneFrame();
    }

    Vyn3SystemDisp* display = nullptr;
    std::unique_ptr<VynArcadePlatform> platform;
    std::unique_ptr<ArcadeRules> rules;
    Dialog* question = nullptr;

private:
    Flitmark::MemoryAllocator* allocatorBefore_ = nullptr;
};

// YES without credit: the question refuses it where it stands (the refusal sound, the
// cursor left on YES, the window and its countdown going on), so that the coin a player
// inserts next buys the continue with the next press instead of finding the question
// asked again on NO, where that press would end the play. A coin counted on the frame of
// a press comes too late for that press: it is refused once more, and the next one buys.
struct YesWithoutCreditRow {
    const char* name;
    ArcadeRules::Mode mode;
    bool coinWithPress;
};

class YesWithoutCredit : public QuestionOnScreen, public ::testing::WithParamInterface<YesWithoutCreditRow> {};

TEST_P(YesWithoutCredit, IsRefusedWhereItStandsAndTakenOnceACoinPaysForIt)
{
    const YesWithoutCreditRow row = GetParam();
    openQuestion(row.mode);
    if (HasFatalFailure()) return;
    press(::Input::kButtonLeft);
    ASSERT_EQ(question->getChoice(), 0);
    EXPECT_TRUE(rules->waitingForCoins) << "INSERT COIN under YES";
    const int32_t secondsBefore = display->shownSeconds();
    SoundCount refused(Dialog::kSeRefused);
    press(::Input::kButtonKey0);
    frames(90);
    EXPECT_EQ(refused.times, 1);
    EXPECT_EQ(question->getState(), Dialog::kWaiting) << "the question stays open";
    EXPECT_EQ(question->getChoice(), 0) << "on YES";
    EXPECT_TRUE(rules->dialogOpen);
    EXPECT_EQ(rules->continueCount, 0);
    EXPECT_EQ(Credit_getCredit(), 0);
    EXPECT_TRUE(display->isTimerShown());
    EXPECT_LT(display->shownSeconds(), secondsBefore) << "its countdown goes on";
    // Two coins make a credit here.
    VynTest::insertCoin(1);
    frames(2);
    EXPECT_EQ(rules->coinsMissing, 1);
    VynTest::insertCoin(1);
    if (row.coinWithPress) {
        press(::Input::kButtonKey0);
        frames(2);
        EXPECT_EQ(refused.times, 2);
        EXPECT_EQ(question->getState(), Dialog::kWaiting);
        EXPECT_EQ(question->getChoice(), 0);
    } else {
        frames(2);
    }
    ASSERT_EQ(Credit_getCredit(), 1);
    EXPECT_TRUE(rules->mayContinue);
    press(::Input::kButtonKey0);
    ASSERT_TRUE(runUntil([&] { return rules->continueCount == 1 || rules->playOver; }, 600));
    EXPECT_EQ(rules->continueCount, 1) << "the continue is bought";
    EXPECT_FALSE(rules->playOver);
    EXPECT_EQ(Credit_getCredit(), 0) << "with the credit the coins made";
    EXPECT_EQ(rules->lives, 3);
    EXPECT_EQ(refused.times, row.coinWithPress ? 2 : 1);
    EXPECT_EQ(currentSceneId, SceneId::Match2P) << "the play goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, YesWithoutCredit,
    ::testing::Values(YesWithoutCreditRow{"Lives", ArcadeRules::Mode::Nationwide, false},
                      YesWithoutCreditRow{"Single", ArcadeRules::Mode::Single, false},
                      YesWithoutCreditRow{"SingleCoinOnThePressFrame", ArcadeRules::Mode::Single, true}),
    [](const ::testing::TestParamInfo<YesWithoutCreditRow>& info) { return std::string(info.param.name); });

// NO ends the play, pressed by the player or by the window itself when the countdown runs
// out: the countdown and the coin balloon go out with the window, and the answer is taken
// once the window has closed, so the screen fades to black with none of them on it (the
// system display draws over the fade, and a countdown left there stays over the black
// while the next scene loads).
struct AnswerNoRow {
    const char* name;
    ArcadeRules::Mode mode;
    bool pressed;  // else the countdown runs out
};

class AnswerNo : public QuestionOnScreen, public ::testing::WithParamInterface<AnswerNoRow> {};

TEST_P(AnswerNo, TheCountdownLeavesWithTheWindowBeforeTheScreenIsBlack)
{
    const AnswerNoRow row = GetParam();
    openQuestion(row.mode);
    if (HasFatalFailure()) return;
    matchReturnSceneId = SceneId::GameOver;
    SoundCount no(Dialog::kSeCancel);
    if (row.pressed) pressOnce(0, ::Input::kButtonKey0);
    else frameStartTime += ArcadeRules::kCountdownSeconds * 1000u;
    int blackFrames = 0, blackWithCountdown = 0;
    int32_t balloonAsTheWindowCloses = -1;
    ASSERT_TRUE(runUntil(
        [&] {
            // The window lives with the scene.
            if (inGameScene && balloonAsTheWindowCloses < 0 && question->getState() == Dialog::kClosed)
                balloonAsTheWindowCloses = question->balloonState();
            if (fadeLevel <= -16.0f) {
                ++blackFrames;
                if (display->isTimerShown()) ++blackWithCountdown;
            }
            return currentSceneId == SceneId::GameOver;
        },
        300));
    EXPECT_GT(blackFrames, 0) << "the scene left through black";
    EXPECT_EQ(blackWithCountdown, 0) << "the countdown stood over the black screen";
    EXPECT_NE(balloonAsTheWindowCloses, Dialog::kBalloonIdle) << "INSERT COIN stayed under a window that had gone";
    EXPECT_EQ(no.times, 1) << "NO chosen on the window";
    EXPECT_TRUE(rules->playOver);
    EXPECT_EQ(rules->continueCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, AnswerNo,
                         ::testing::Values(AnswerNoRow{"LivesPressed", ArcadeRules::Mode::Nationwide, true},
                                           AnswerNoRow{"LivesRanOut", ArcadeRules::Mode::Nationwide, false},
                                           AnswerNoRow{"SinglePressed", ArcadeRules::Mode::Single, true}),
                         [](const ::testing::TestParamInfo<AnswerNoRow>& info) { return std::string(info.param.name); });

// A paid YES pressed on the frame the countdown shows 0 stands: the countdown answers no
// only while the question still waits for a choice.
TEST_F(QuestionOnScreen, AYesPressedAsTheCountdownRunsOutStands)
{
    openQuestion(ArcadeRules::Mode::Nationwide);
    if (HasFatalFailure()) return;
    VynTest::setCredits(1, 0);
    frames(2);
    ASSERT_TRUE(rules->mayContinue);
    press(::Input::kButtonLeft);
    ASSERT_EQ(question->getChoice(), 0);
    frameStartTime += ArcadeRules::kCountdownSeconds * 1000u;
    pressOnce(0, ::Input::kButtonKey0);
    oneFrame();
    EXPECT_EQ(display->shownSeconds(), 0);
    ASSERT_TRUE(runUntil([&] { return rules->continueCount == 1 || rules->playOver; }, 600));
    EXPECT_EQ(rules->continueCount, 1);
    EXPECT_FALSE(rules->playOver);
    EXPECT_EQ(Credit_getCredit(), 0);
}

class NetworkMatchEnd : public ArcadeOnPlatform, public ::testing::WithParamInterface<int> {};

// What a scene asks of the cabinet's overlays: whether it made them, the result lives it
// showed, and the frames it stepped them with the continue question open.
class RecordingOverlays final : public ArcadeOverlays {
public:
    struct Log {
        int creates = 0;
        std::vector<std::pair<int32_t, int32_t>> resultLives;
        int continueFrames = 0;
        // A continue's count of lives: the lives it counts up to (-1: none shown), the frames
        // it is still to count, and whether the panel came back.
        int32_t continueLives = -1;
        int countingFrames = 0;
        bool livesBack = false;
    };
    static Log log;
    static std::unique_ptr<ArcadeOverlays> make() { return std::make_unique<RecordingOverlays>(); }

    void create(Base*, ArcadeRules& rules, bool) override
    {
        rules_ = &rules;
        rules.clock = nullptr;
        ++log.creates;
    }
    void release() override { rules_ = nullptr; }
    ArcadeRules::Event quitStep(bool playTimeRunning, bool, float) override
    {
        return rules_ ? rules_->quitStep(playTimeRunning, false) : ArcadeRules::Event::None;
    }
    void continueStep() override
    {
        if (rules_ && rules_->dialogOpen) ++log.continueFrames;
    }
    void showResultLives(int32_t from, int32_t to, bool) override { log.resultLives.emplace_back(from, to); }
    void closeResultLives() override {}
    void continueLives(int32_t lives) override
    {
        log.continueLives = lives;
        log.livesBack = false;
    }
    bool continueLivesCounting() const override
    {
        if (log.countingFrames <= 0) return false;
        --log.countingFrames;
        return true;
    }
    void bringLivesBack() override { log.livesBack = true; }
    void closeLives() override {}
    void showScore(uint32_t) override {}
    void showNewRecord() override {}
    void showChallenger() override {}
    bool challengerShown() const override { return false; }
    void restart(int32_t) override {}
    void setPaused(bool) override {}
    bool isTimeUp() const override { return false; }
    void close() override {}
    bool chooseNo() override { return false; }

private:
    ArcadeRules* rules_ = nullptr;
};
RecordingOverlays::Log RecordingOverlays::log;

// A bought continue of lives is given only once the display has counted the new lives up:
// until then the play stands as the question left it (no lives, no time running, no search,
// the record suspended), and on the frame after the count it goes on with all of them.
class ContinueCount : public ArcadeOnPlatform {
protected:
    void SetUp() override
    {
        ArcadeOnPlatform::SetUp();
        statsSystemInit();
        statsSetMatchInfoSource(&oneUserMatchInfo<SceneKind::Endless>);
        RecordingOverlays::log = {};
        setArcadeOverlaysMaker(&RecordingOverlays::make);
    }
    void TearDown() override
    {
        // The test program runs with the maker the game's start-up installs.
        setArcadeOverlaysMaker(&CabinetOverlays::make);
        ArcadeOnPlatform::TearDown();
        statsSetMatchInfoSource(nullptr);
        statsSystemTerm();
    }
};

TEST_F(ContinueCount, TheLivesTimerAndSearchWaitForTheCountOfTheNewLives)
{
    constexpr int kCountFrames = 40;
    beginPaidPlay();
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    playUntilTheLastLifeRunsOut(rules, 1);
    ASSERT_TRUE(rules.dialogOpen);
    Nubi::Manager* m = inGameScene->getManager();
    const uint32_t held = m->getPlayer(0)->getFrame();
    const uint32_t creditsBefore = arcadePlayState.cardPlayer.credits;
    VynTest::setCredits(1, 0);
    runUntil([] { return false; }, 2);
    RecordingOverlays::log.countingFrames = kCountFrames;
    inGameScene->answerContinue(true);
    ASSERT_TRUE(runUntil([&] { return !rules.dialogOpen; }, 5));
    EXPECT_EQ(Credit_getCredit(), 0) << "the continue is bought at the answer";
    EXPECT_EQ(RecordingOverlays::log.continueLives, 3) << "the count goes up to the continue's lives";
    int waited = 0;
    while (RecordingOverlays::log.countingFrames > 0 && waited < 2 * kCountFrames) {
        EXPECT_EQ(rules.lives, 0);
        EXPECT_EQ(rules.playTimer, 0.0f);
        EXPECT_EQ(rules.continueCount, 0);
        EXPECT_FALSE(rules.matching) << "nobody is searched for yet";
        EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kContinued));
        EXPECT_EQ(arcadePlayState.cardPlayer.credits, creditsBefore);
        EXPECT_FALSE(RecordingOverlays::log.livesBack);
        EXPECT_TRUE(statsMatchState().paused);
        EXPECT_FALSE(inGameScene->isPlayTimeRunning());
        EXPECT_EQ(m->getPlayer(0)->getFrame(), held) << "the players wait for the count";
        oneFrame();
        ++waited;
    }
    ASSERT_EQ(RecordingOverlays::log.countingFrames, 0);
    EXPECT_GE(waited, kCountFrames - 1);
    // The frame the count is over: everything at once, the timer full as it starts to run.
    oneFrame();
    EXPECT_TRUE(RecordingOverlays::log.livesBack);
    EXPECT_EQ(rules.lives, 3);
    EXPECT_EQ(rules.playTimer, 3600.0f);
    EXPECT_EQ(rules.continueCount, 1);
    EXPECT_TRUE(rules.matching);
    EXPECT_TRUE(arcadePlayState.hasFlag(ArcadePlayState::kContinued));
    EXPECT_TRUE(arcadePlayState.hasFlag(ArcadePlayState::kPlayActive));
    EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kCardBonus));
    EXPECT_EQ(arcadePlayState.cardPlayer.credits, creditsBefore + 1);
    EXPECT_TRUE(runUntil([&] { return m->getPlayer(0)->getFrame() > held; }, 600)) << "the play never went on";
    EXPECT_TRUE(runUntil([&] { return rules.playTimer < 3600.0f; }, 600)) << "its time never ran";
    EXPECT_FALSE(statsMatchState().paused);
}

// A network match of the arcade play: the set's result counts toward the win streak and the
// lives, and the result menu is the network one while lives remain. The play's overlays are
// over it: the lives its result takes, and the continue question when none are left.
TEST_P(NetworkMatchEnd, WinsCountTowardTheLimitAndDefeatsCostALife)
{
    RecordingOverlays::log = {};
    setArcadeOverlaysMaker(&RecordingOverlays::make);
    struct Uninstall {
        ~Uninstall() { setArcadeOverlaysMaker(&CabinetOverlays::make); }
    } uninstall;
    const int localSlot = GetParam();  // slot 0 plays and wins; slot 1 loses
    beginPaidPlay();
    settings.matchCountLimit = 2;
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    rules.beginPlay(2);
    arcadePlay = &rules;
    matchSettings.sceneKind = SceneKind::Versus;
    matchSettings.matchKind = MatchKind::Network;
    matchSettings.localSlot = static_cast<uint8_t>(localSlot);
    // The network manager hears of the decided set.
    support::RecordingNetworkManager network;
    network.phase = 1;
    support::ScopedNetworkManager installed(&network);
    Base* scene = playNetworkSetToItsMenu();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->getManager()->isDrawLimitReached());
    EXPECT_EQ(network.endMatchCalls, 1u);
    EXPECT_TRUE(network.lastEndMatchResult);
    EXPECT_TRUE(!network.results || network.results->empty()) << "no draw limit: no result code";
    if (localSlot == 0) {
        EXPECT_EQ(rules.winStreak, 1);
        EXPECT_EQ(rules.lives, 2);
    } else {
        EXPECT_EQ(rules.winStreak, 0);
        EXPECT_EQ(rules.lives, 1);
        EXPECT_EQ(rules.livesLostByDefeat, 1);
    }
    EXPECT_EQ(scene->menu.kind, 42);
    EXPECT_TRUE(scene->menu.open);
    EXPECT_FALSE(rules.dialogOpen);
    EXPECT_EQ(RecordingOverlays::log.creates, 1) << "the network match shows the play's lives";
    if (localSlot == 1) {
        ASSERT_EQ(RecordingOverlays::log.resultLives.size(), 1u);
        EXPECT_EQ(RecordingOverlays::log.resultLives[0], std::make_pair(2, 1));
    } else {
        EXPECT_TRUE(RecordingOverlays::log.resultLives.empty());
    }
    // Play again: the next set; its result reaches the limit or takes the last life.
    scene->menu.chosen = 1;
    ASSERT_TRUE(runUntilState(SceneState::Play, 50));
    ASSERT_TRUE(runUntil([&] { return inGameScene->state == SceneState::Menu; }, 20000));
    EXPECT_EQ(rules.lives, 1 - localSlot);
    EXPECT_EQ(rules.winStreak, 0);
    if (localSlot == 0) {
        EXPECT_EQ(rules.streaksAtLimit, 1);
        EXPECT_EQ(scene->menu.kind, 42);
        EXPECT_FALSE(rules.dialogOpen);
    } else {
        // No life left: the continue question instead of the menu; no ends at the game over.
        EXPECT_TRUE(rules.dialogOpen);
        EXPECT_EQ(rules.dialogKind, 0);
        oneFrame();
        EXPECT_GT(RecordingOverlays::log.continueFrames, 0) << "the question is on screen";
        scene->answerContinue(false);
        ASSERT_TRUE(runUntilScene(SceneId::GameOver, 20));
    }
}

INSTANTIATE_TEST_SUITE_P(LocalSlot, NetworkMatchEnd, ::testing::Values(0, 1));

// The internet matching as a lobby match meets it: the match runs until it is booked (its
// end), the link stays up until the matching is cancelled.
struct LobbyMatching : BaseMatching {
    bool open = true;
    bool link = true;
    bool isSyncFrameReady() override { return true; }
    bool isInternetMatching() const override { return true; }
    bool isNetworkMatchRunning() const override { return open; }
    bool isGameLinkOpen() const override { return link; }
    int connectedPeerCount() const override { return link ? 2 : 0; }
    void endMatch(bool, bool, bool) override { open = false; }
    void cancelMatch() override { link = false; }
};

// The network manager of the test, booking through the matching as the real one does.
struct BookingNetwork : support::RecordingNetworkManager {
    void endMatch(bool counted) override
    {
        RecordingNetworkManager::endMatch(counted);
        NetworkManager::endMatch(counted);
    }
};

// A match the online lobby started outside a paid play: its decided set is booked with the
// matching all the same (the rating and counts the records page shows), while the coins in
// the cabinet, the play record's lives and the paid play's own menu stay out of it; the
// lobby's menu stays up while the opponent's link does, and leaving ends the link and goes
// back to the online top menu.
TEST_F(ArcadeOnPlatform, ALobbyMatchOutsideAPaidPlayBooksItsResultAndLeavesCreditsAndLivesAlone)
{
    VynTest::setCredits(1, 0);
    arcadePlay = nullptr;
    arcadePlayState.lives = 2;
    matchSettings.sceneKind = SceneKind::Versus;
    matchSettings.matchKind = MatchKind::Network;
    matchSettings.localSlot = 1;  // the slot that loses
    matchReturnSceneId = SceneId::MainMenu;
    ExtSaveDataUtility* library = ExtSaveDataUtility::create();
    ASSERT_NE(library, nullptr);
    beforeTasks = [library] {
        Core_execute();
        library->update();
    };
    BookingNetwork network;
    LobbyMatching matching;
    network.phase = 1;
    network.matching = &matching;
    support::ScopedNetworkManager installed(&network);
    Base* scene = playNetworkSetToItsMenu();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(network.endMatchCalls, 1u) << "the decided set is booked once";
    EXPECT_TRUE(network.lastEndMatchResult) << "as a counted match";
    EXPECT_FALSE(matching.open);
    EXPECT_EQ(arcadePlayState.lives, 2);
    EXPECT_EQ(Credit_getCredit(), 1) << "no coin is taken";
    ASSERT_TRUE(scene->menu.open);
    EXPECT_NE(scene->menu.kind, 42) << "the lobby's result menu, not the paid play's";
    for (int i = 0; i < 30; ++i) oneFrame();
    EXPECT_TRUE(scene->menu.open) << "the opponent is still linked";
    EXPECT_EQ(scene->state, SceneState::Menu);
    // The replay question: yes saves the match in the library, and the same menu comes back.
    const int lobbyMenu = scene->menu.kind;
    scene->menu.chosen = 20;
    ReplayDlg::ReplaySaveDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            dialog = ReplayDlg::replaySaveDialog;
            return dialog && dialog->state == ReplayDlg::ReplaySaveDialog::kStateShowing && dialog->message == 2;
        },
        200));
    dialog->answer(ReplayDlg::ReplaySaveDialog::kResultYes);
    ASSERT_TRUE(runUntil(
        [&] { return dialog->state == ReplayDlg::ReplaySaveDialog::kStateShowing && dialog->message == 6; }, 200));
    dialog->answer(ReplayDlg::ReplaySaveDialog::kResultYes);
    ASSERT_TRUE(runUntil([&] { return !scene->replaySavePending && scene->menu.open; }, 200));
    EXPECT_EQ(scene->menu.kind, lobbyMenu);
    const Nubi::Replay::Record* recorder = Nubi::Replay::Record::instance();
    ASSERT_TRUE(recorder && recorder->replayData());
    const auto* saved = reinterpret_cast<const Nubi::Replay::ReplayHeader*>(library->image + ExtSaveDataUtility::kIndexOffset +
                                                                      ExtSaveDataUtility::kHeaderBytes);
    EXPECT_TRUE(Nubi::Replay::ReplayHeader::isSameReplay(
        *saved, *reinterpret_cast<const Nubi::Replay::ReplayHeader*>(recorder->replayData())))
        << "the network match is in the library";
    scene->menu.chosen = 7;  // back to the lobby
    ASSERT_TRUE(runUntil([&] { return inGameScene != scene || scene->state == SceneState::Left; }, 600));
    EXPECT_FALSE(matching.link) << "the link to the opponent is ended";
    EXPECT_EQ(::nextSceneId, SceneId::MenuOnlineTop);
    matchReturnSceneId = SceneId::None;
    beforeTasks = [] { Core_execute(); };
    ExtSaveDataUtility::destroy();
}

// The internet matching of the waiting game: the network manager is active (not yet
// connected to an opponent) and its matching object reports the match once it is found.
struct SearchingMatching : BaseMatching {
    bool found = false;
    std::vector<int> searches;
    bool isSyncFrameReady() override { return true; }
    bool isNetworkMatchRunning() const override { return found; }
    void searchAgain(int kind) override { searches.push_back(kind); }
};

TEST_F(ArcadeOnPlatform, SingleModeLosesALifePerLostGameAndPlaysOn)
{
    startSinglePlay();
    ArcadeRules& rules = *single;
    EXPECT_TRUE(arcadePlayState.hasFlag(ArcadePlayState::kSingleMode));
    EXPECT_FALSE(arcadePlayState.hasFlag(ArcadePlayState::kInStoreMode));
    EXPECT_EQ(arcadePlayState.rule, rules.rule);
    // The card player's record tells the server the play's mode: single, 6 classic, 7 Blaze.
    EXPECT_EQ(arcadePlayState.cardPlayer.gameMode, rules.rule == 1 ? 6 : 7);
    EXPECT_FALSE(inGameScene->menu.allowed) << "a paid play is not paused";
    const int sets = inGameScene->setsStarted;
    // The game ends as decided (the endless game's own end is the rules engine's).
    runUntil([] { return false; }, 60);
    inGameScene->getManager()->stop();
    inGameScene->getManager()->markSetDecided();
    ASSERT_TRUE(runUntil([&] { return rules.lives == 2; }, 10));
    EXPECT_EQ(rules.livesLostByDefeat, 1);
    EXPECT_EQ(inGameScene->state, SceneState::SingleLossWait);
    // Time is left: a new endless game starts in the same scene.
    ASSERT_TRUE(
        runUntil([&] { return inGameScene->setsStarted == sets + 1 && inGameScene->state == SceneState::Play; }, 400));
    EXPECT_EQ(currentSceneId, SceneId::Match2P);
    EXPECT_EQ(rules.lives, 2);
    EXPECT_FALSE(rules.dialogOpen);
    // The last life lost: the results and then the single mode's continue question.
    rules.lives = 1;
    runUntil([] { return false; }, 60);
    inGameScene->getManager()->stop();
    inGameScene->getManager()->markSetDecided();
    ASSERT_TRUE(runUntil([&] { return rules.dialogOpen; }, 1000));
    EXPECT_EQ(rules.lives, 0);
    EXPECT_EQ(rules.dialogKind, 1);
    EXPECT_EQ(inGameScene->state, SceneState::Menu);
}

TEST_F(ArcadeOnPlatform, SingleModeTimeUpOffersTheContinueThatStartsAgain)
{
    beginPaidPlay();
    VynTest::setCredits(1, 0);
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    rules.beginPlay(3, ArcadeRules::Mode::Single);
    arcadePlay = &rules;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    rules.playTimer = 30.0f;
    // Time up: the play holds, the finish shows and the results lead to the question.
    ASSERT_TRUE(runUntil([&] { return rules.dialogOpen; }, 2000));
    Base* scene = inGameScene;
    EXPECT_EQ(scene->timeUpShown, 1);
    EXPECT_TRUE(scene->getManager()->isHoldReached());
    EXPECT_EQ(rules.dialogKind, 1);
    EXPECT_TRUE(rules.creditsPaid);
    EXPECT_EQ(scene->state, SceneState::Menu);
    const int sets = scene->setsStarted;
    scene->answerContinue(true);
    ASSERT_TRUE(runUntil([&] { return scene->state == SceneState::Play && scene->setsStarted == sets + 1; }, 50));
    EXPECT_EQ(rules.lives, 3);
    EXPECT_EQ(rules.playTimer, ArcadeRules::kSingleModeFrames);
    EXPECT_EQ(rules.continueCount, 1);
    EXPECT_EQ(Credit_getCredit(), 0);
    EXPECT_EQ(scene->singleContinue, 0);
    EXPECT_FALSE(scene->getManager()->isHoldReached());
    // The second time up, answered no, ends the play.
    matchReturnSceneId = SceneId::GameOver;
    rules.playTimer = 30.0f;
    ASSERT_TRUE(runUntil([&] { return rules.dialogOpen; }, 2000));
    EXPECT_FALSE(rules.creditsPaid) << "no credit left";
    scene->answerContinue(false);
    ASSERT_TRUE(runUntilScene(SceneId::GameOver, 20));
    EXPECT_TRUE(rules.playOver);
}

// The single play's record: a score above the play's best goes into the card player's pair
// of the play's rule (classic for rule 1, Blaze otherwise), which the continue and end saves
// and the ranking upload send; the other rule's pair and a score that is not a record leave
// the card alone. The play's own best stays until a continue, so the record screen still
// tells the new record.
struct SingleRecordRow {
    int32_t rule;
    uint32_t score;  // the local player's score when the time runs out
    bool record;
};

class SingleRecord : public ArcadeOnPlatform, public ::testing::WithParamInterface<SingleRecordRow> {};

TEST_P(SingleRecord, ARecordAboveTheBestGoesIntoTheCardPairOfThePlaysRule)
{
    const SingleRecordRow row = GetParam();
    arcadePlayState.rule = row.rule;
    arcadePlayState.saBestScore = 2000;
    arcadePlayState.saBestWins = 4;
    CardPlayerRecord& card = arcadePlayState.cardPlayer;
    card.playerId = 77;
    card.classicSaScore = card.blazeSaScore = 2000;
    card.classicSaWins = card.blazeSaWins = 4;
    startSinglePlay();
    ArcadeRules& rules = *single;
    Nubi::Manager* manager = inGameScene->getManager();
    Nubi::Player::IPlayer* local = manager->getPlayer(manager->getLocalSlot());
    ASSERT_TRUE(local && local->getScore());
    local->getScore()->setScore(row.score);
    rules.playTimer = 30.0f;
    ASSERT_TRUE(runUntilState(SceneState::RecordScreen, 2000));
    ASSERT_GE(rules.currentScore, row.score);
    ASSERT_EQ(rules.currentScore > 2000u, row.record) << "the row's score decides the record";
    uint32_t& mine = row.rule == 1 ? card.classicSaScore : card.blazeSaScore;
    uint32_t& mineWins = row.rule == 1 ? card.classicSaWins : card.blazeSaWins;
    EXPECT_EQ(mine, row.record ? rules.currentScore : 2000u);
    EXPECT_EQ(mineWins, row.record ? rules.currentCount : 4u);
    EXPECT_EQ(row.rule == 1 ? card.blazeSaScore : card.classicSaScore, 2000u) << "the other rule's pair";
    EXPECT_EQ(row.rule == 1 ? card.blazeSaWins : card.classicSaWins, 4u);
    EXPECT_EQ(arcadePlayState.saBestScore, 2000u) << "the play's best moves at a continue";
}

INSTANTIATE_TEST_SUITE_P(Rows, SingleRecord,
                         ::testing::Values(SingleRecordRow{1, 5000, true}, SingleRecordRow{0, 5000, true},
                                           SingleRecordRow{1, 1000, false}, SingleRecordRow{0, 1000, false}));

TEST_F(ArcadeOnPlatform, AChallengerTakesTheWaitingPlayerToTheNetworkTransit)
{
    beginPaidPlay();
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    rules.beginPlay(3);
    arcadePlay = &rules;
    SearchingMatching link;
    support::RecordingNetworkManager network;
    network.phase = 1;
    network.connectionKind = NetworkManager::kConnectionInternet;
    network.matching = &link;
    support::ScopedNetworkManager installed(&network);
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilScene(SceneId::Match2P, 5));
    EXPECT_EQ(inGameScene->messageExchange(), nullptr) << "no exchange before an opponent is connected";
    ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    EXPECT_EQ(arcadePlayState.cardPlayer.gameMode, rules.rule == 1 ? 2 : 3) << "nationwide";
    // The search starts with the waiting game and again once its game has started.
    ASSERT_FALSE(link.searches.empty());
    EXPECT_EQ(link.searches[0], matchSettings.rule == 1 ? 1 : 2);
    runUntil([] { return false; }, 30);
    const float timer = rules.playTimer;
    EXPECT_LT(timer, 3600.0f) << "the waiting game counts the play's time";
    SoundCount challengerCall(76);
    link.found = true;
    runUntil([] { return false; }, 1);
    EXPECT_EQ(inGameScene->challengerNotice, 1);
    EXPECT_EQ(challengerCall.times, 1) << "the new challenger is announced with its sound";
    ASSERT_TRUE(runUntilScene(SceneId::NetVsTransit, 30));
    EXPECT_FALSE(rules.playOver);
    EXPECT_EQ(rules.lives, 3);
}

TEST_F(ArcadeOnPlatform, HoldingTheQuitKeyAsksAndYesEndsThePlay)
{
    beginPaidPlay();
    VynArcadePlatform platform(kPlay.accounting);
    ArcadeRules rules(platform, settings);
    rules.beginPlay(3);
    arcadePlay = &rules;
    menuInputPlayer = 2;
    matchReturnSceneId = SceneId::GameOver;
    ASSERT_TRUE(sceneSwitchStart(SceneId::Match2P));
    ASSERT_TRUE(runUntilState(SceneState::Play, kSetUpFrames));
    extraHeld[2] = 0x0008;
    ASSERT_TRUE(runUntil([&] { return rules.quitDialogOpen; }, 200));
    extraHeld[2] = 0;
    // No: the play goes on.
    inGameScene->answerQuit(false);
    runUntil([] { return false; }, 5);
    EXPECT_FALSE(rules.quitDialogOpen);
    EXPECT_EQ(inGameScene->state, SceneState::Play);
    extraHeld[2] = 0x0008;
    ASSERT_TRUE(runUntil([&] { return rules.quitDialogOpen; }, 200));
    inGameScene->answerQuit(true);
    EXPECT_EQ(rules.playsQuit, 1);
    ASSERT_TRUE(runUntilScene(SceneId::GameOver, 30));
    EXPECT_TRUE(rules.playOver);
}

} // namespace

} // namespace in_game_scene_arcade_test
