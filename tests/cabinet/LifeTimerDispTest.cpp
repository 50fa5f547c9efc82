// The match's life-and-timer display over its generated layout, driven frame by frame from
// a play record: lives and result lives by their animations and sounds, the play timer's
// digits and warning, the hold-to-quit gauge and the single play's score.
#include "support/CastRect.h"
#include "support/MenuHarness.h"
#include "support/TempAssetRoot.h"

#include "cabinet/CabinetOverlays.h"
#include "cabinet/LifeTimerDisp.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/ArcadeOverlays.h"
#include "menu/PopupLayer.h"
#include "online/ArcadePlayState.h"
#include "runtime/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace life_timer_disp_test {
namespace {

using Disp = vyn3GameDisp::LifeTimerDisp;

// Each test fills in `play`, calls start(), and then changes the record between frames to see what
// the display makes of it. This works because the display is given the record's address. `play` is
// declared before the harness and so is destroyed after it. Nothing here deletes `disp`; a second
// start() just overwrites the pointer.
class LifeTimerTest : public ::testing::Test {
protected:
    // A failed ASSERT in here returns from start() and not from the test, so the test body would
    // go on with a display that has no layout.
    void start(bool scoreAttack = false)
    {
        h = std::make_unique<MenuHarness>(SceneId::Match2P, SceneId::CharacterSelect);
        disp = new Disp(scoreAttack, &play);
        ASSERT_TRUE(disp->hasLayouts()) << "the life-and-timer layout did not load";
    }
    // The animations played on a layer since the last call.
    std::vector<std::string> played(const std::string& layer)
    {
        // `seen_` moves past the animations of every layer, not just the one asked for, so asking
        // for a second layer straight afterwards returns nothing. A test that needs two layers
        // over the same frames reads h->animations itself from a saved index.
        std::vector<std::string> names;
        for (size_t i = seen_; i < h->animations.size(); ++i)
            if (h->animations[i].layer == layer) names.push_back(h->animations[i].animation);
        seen_ = h->animations.size();
        return names;
    }
    int soundCount(int32_t id) const { return static_cast<int>(std::count(h->sounds.begin(), h->sounds.end(), id)); }

    ArcadePlayState play;
    std::unique_ptr<MenuHarness> h;
    Disp* disp = nullptr;
    size_t seen_ = 0;
};

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(LifeTimerTest, LifeTimerLivesFollowThePlayRecord)
{
    play.lives = 3;
    start();
    disp->showLife();
    h->frames(2);
    // The result is dropped on purpose: the call moves `seen_` past the opening animations, so the
    // next call returns just what the lost life started.
    played("life");
    play.lives = 2;
    h->frame();
    EXPECT_TRUE(contains(played("life"), "life_3to2"));
    h->frames(30);
    played("life");
    play.lives = 3;
    h->frame();
    const std::vector<std::string> up = played("life");
    EXPECT_TRUE(contains(up, "life_3"));
    // A gained life goes straight to the steady picture of the new count. Only the loss has a step
    // animation on this panel, unlike the result lives, which step and sound in both directions.
    EXPECT_FALSE(contains(up, "life_2to3"));
}

TEST_F(LifeTimerTest, LifeTimerResultLivesStepOneLifeAtATimeWithTheirSound)
{
    start();
    ASSERT_TRUE(disp->showWinStreak(3, 1, false));
    EXPECT_TRUE(disp->isResultLifeBusy());
    ASSERT_TRUE(h->runUntil([&] { return disp->resultState() == Disp::ResultState::Counted; }, 300));
    std::vector<std::string> names = played("result_life");
    // Keeps the step animations, whose names contain "to", and drops the rest. The comparison that
    // follows then checks both the steps and their order: 3 to 1 must pass through 2.
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return n.find("to") == std::string::npos; }),
                names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"life_3to2", "life_2to1"}));
    EXPECT_EQ(soundCount(Disp::kSeCountDown), 2);
    EXPECT_EQ(soundCount(Disp::kSeCountUp), 0);
    EXPECT_EQ(disp->resultShownCount(), 1);
    EXPECT_FALSE(disp->isResultLifeBusy());
    // Twenty more frames after the count has ended must add no sound, so the total stays at the
    // two steps of 3 to 1.
    h->frames(20);
    EXPECT_EQ(soundCount(Disp::kSeCountDown), 2);

    // A new count is accepted while the panel still stands at the end of the last one. The
    // count-up sound is what shows that this second count really ran, since Counted was also the
    // state before it.
    ASSERT_TRUE(disp->showWinStreak(1, 2, true));
    ASSERT_TRUE(h->runUntil([&] { return disp->resultState() == Disp::ResultState::Counted; }, 300));
    EXPECT_EQ(soundCount(Disp::kSeCountUp), 1);
    disp->closeResultLife();
    EXPECT_TRUE(h->runUntil([&] { return disp->resultState() == Disp::ResultState::Hidden; }, 100));
}

TEST_F(LifeTimerTest, LifeTimerResultLivesRefuseCountsAboveThree)
{
    start();
    // The first two arguments are the count to start from and the count to end at, and each is
    // checked on its own: here the start is too high, in the next call the end.
    EXPECT_FALSE(disp->showWinStreak(4, 1, false));
    EXPECT_FALSE(disp->showWinStreak(2, 7, false));
    EXPECT_EQ(disp->resultState(), Disp::ResultState::Hidden);
}

TEST_F(LifeTimerTest, LifeTimerTimerRollsUpAndJumpsSmallChanges)
{
    // The play timer is in frames, 60 to the second, so this is five seconds.
    play.playTimer = 5 * 60.0f;
    start();
    disp->enableTimer();
    h->frame();
    EXPECT_FLOAT_EQ(disp->shownTimer(), 300.0f);
    // From 300 to 5700 the shown value climbs 300 a frame: 17 frames bring it to 300 + 17 * 300 =
    // 5400 and the 18th to 5700, which is 95 seconds or 1:35.
    play.playTimer = 95 * 60.0f;
    for (int f = 1; f <= 17; ++f) {
        h->frame();
        EXPECT_FLOAT_EQ(disp->shownTimer(), 300.0f + 300.0f * f) << f;
    }
    h->frame();
    EXPECT_FLOAT_EQ(disp->shownTimer(), 5700.0f);
    EXPECT_EQ(disp->shownMinutes(), 1);
    EXPECT_EQ(disp->shownSeconds(), 35);
    // Within about a third of a second the value shows at once.
    play.playTimer = 5690.0f;
    h->frame();
    EXPECT_FLOAT_EQ(disp->shownTimer(), 5690.0f);
}

TEST_F(LifeTimerTest, LifeTimerDigitsOfLongAndNegativeTimes)
{
    struct Case {
        float frames;
        int minutes, seconds;
    };
    // Fractions of a second are cut off, so 59 frames show 0 and 61 show 1. 5939 s is 98 * 60 +
    // 59. 6000 s would be 100 minutes and is held at 99:00, and a negative time shows 0:00.
    const Case cases[] = {
        {5939 * 60.0f, 98, 59},
        {6000 * 60.0f, 99, 0},
        {5940 * 60.0f + 59, 99, 0},
        {-120.0f, 0, 0},
        {59.0f, 0, 0},
        {61.0f, 0, 1},
    };
    for (const Case& c : cases) {
        play.playTimer = c.frames;
        // Each case gets a fresh display because a new one shows its first value at once, while a
        // running one would roll towards a distant value over many frames.
        start();
        disp->enableTimer();
        h->frame();
        EXPECT_EQ(disp->shownMinutes(), c.minutes) << c.frames;
        EXPECT_EQ(disp->shownSeconds(), c.seconds) << c.frames;
        // The old harness goes before the next start(). Without this, the assignment there would
        // build the new harness while the old one was still alive.
        h.reset();
    }
}

TEST_F(LifeTimerTest, LifeTimerWarningStartsOnceBelowTenSecondsAndStopsWhenTheTimerHalts)
{
    play.playTimer = 700.0f;
    start();
    disp->enableTimer();
    h->frame();
    // The timer falls from 700 to 500 and passes 600, ten seconds, about halfway. Some hundred
    // frames then run below the limit, and the sound may still start just once.
    for (int f = 0; f < 200; ++f) {
        play.playTimer -= 1.0f;
        h->frame();
    }
    EXPECT_EQ(soundCount(Disp::kSeWarning), 1);
    EXPECT_EQ(disp->trend(), Disp::kTrendWarning);
    EXPECT_TRUE(popupIsCurrent(disp->mainPlayer()->findLayer("timer_digital"), "warning"));
    // The timer held (pause, a question): the warning ends.
    h->frame();
    EXPECT_EQ(disp->trend(), Disp::kTrendSteady);
    EXPECT_EQ(disp->warningSound(), -1);
    EXPECT_TRUE(popupIsCurrent(disp->mainPlayer()->findLayer("timer_digital"), "loop"));
    // Running on below ten seconds warns again, once.
    for (int f = 0; f < 20; ++f) {
        play.playTimer -= 1.0f;
        h->frame();
    }
    // The count runs from the start of the harness: one sound from the first run below ten seconds
    // and one from this one.
    EXPECT_EQ(soundCount(Disp::kSeWarning), 2);
}

TEST_F(LifeTimerTest, LifeTimerHoldToQuitConfirmsAtSixtyFramesOfHold)
{
    start();
    disp->enableTermination();
    disp->openTermination();
    h->frames(30);
    EXPECT_EQ(disp->terminationState(), Disp::TerminationState::Loop);
    // Held 50 frames, then let go: back to the loop, the hold time kept.
    for (int f = 0; f < 50; ++f) {
        // The hold has to be reported again before every frame. A frame without this call counts
        // as letting go, which is what the single frame after the loop does.
        disp->holdTermination(1.0f);
        h->frame();
    }
    EXPECT_EQ(disp->terminationState(), Disp::TerminationState::Holding);
    h->frame();
    EXPECT_EQ(disp->terminationState(), Disp::TerminationState::Loop);
    EXPECT_FLOAT_EQ(disp->holdTime(), 50.0f);
    EXPECT_FALSE(disp->isTerminationConfirmed());
    int frames = 0;
    // With 50 frames kept, ten more reach the sixty needed, and the limit of 12 leaves two to
    // spare. The bound of 100 keeps a gauge that never fills from hanging the test.
    while (!disp->isTerminationConfirmed() && frames < 100) {
        disp->holdTermination(1.0f);
        h->frame();
        ++frames;
    }
    EXPECT_TRUE(disp->isTerminationConfirmed());
    EXPECT_LE(frames, 12);
    // Closing clears the hold time at once, while the panel itself takes some frames to reach
    // Hidden.
    disp->closeTermination();
    EXPECT_FLOAT_EQ(disp->holdTime(), 0.0f);
    EXPECT_TRUE(h->runUntil([&] { return disp->terminationState() == Disp::TerminationState::Hidden; }, 60));
}

// The hold-to-quit help and its full gauge stand clear of the players' name plates, which
// the 2-player match draws 552 x 56 at (198, 950) and (1174, 950) under its fields.
TEST_F(LifeTimerTest, LifeTimerHoldToQuitHelpKeepsOffTheNamePlates)
{
    start();
    disp->enableTermination();
    disp->openTermination();
    for (int f = 0; f < 50; ++f) {
        disp->holdTermination(1.0f);
        h->frame();
    }
    ASSERT_TRUE(disp->terminationPlayer());
    const Flitmark::LayerHandle layer = disp->terminationPlayer()->findLayer("termination_help");
    const LayoutRect help = castRect(flitFindCast(layer, "help"));
    const LayoutRect gauge = castRect(flitFindCast(layer, "gauge"));
    ASSERT_TRUE(help.valid && gauge.valid);
    for (const float x : {198.0f, 1174.0f}) {
        // The sides are given as left, right, top, bottom: the first plate spans x 198 to 750 and
        // y 950 to 1006.
        const LayoutRect plate{x, x + 552.0f, 950.0f, 1006.0f, true};
        EXPECT_FALSE(help.overlaps(plate)) << help << plate;
        EXPECT_FALSE(gauge.overlaps(plate)) << gauge << plate;
    }
}

// The help names the key that quits (the cabinet's third button, key 7) as the button
// guides name keys: the keyboard's key cap while the menu player last played on the keys,
// the pad's button mark while on a pad; a menu player number out of range reads the keys.
TEST_F(LifeTimerTest, LifeTimerHoldToQuitHelpNamesTheQuitKeyOnTheMenuPlayersDevice)
{
    using ::Input::InputDevice;
    // The device table and `menuInputPlayer` are global, so both are put back at the end. The loop
    // that changes them uses EXPECT and no ASSERT, so a failure there still reaches the restore.
    const InputDevice saved = ::Input::inputPlayerDevices[1];
    start();
    disp->enableTermination();
    disp->openTermination();
    h->frames(15);
    ASSERT_TRUE(disp->terminationPlayer());
    const Flitmark::LayerHandle layer = disp->terminationPlayer()->findLayer("termination_help");
    const Flitmark::CastHandle pad = flitFindCast(layer, "help");
    const Flitmark::CastHandle keys = flitFindCast(layer, "help_keys");
    ASSERT_TRUE(pad && keys) << "the help has a picture for each device";
    struct Case {
        int menuPlayer;
        InputDevice device;  // player 2's
        bool keysShown;
    };
    // Switching to and fro shows that the picture follows the device while the help is open, not
    // just when it opens. In the last two cases player 2 stays on the pad, so the key picture can
    // come only from the number being out of range.
    const Case cases[] = {
        {1, InputDevice::Keys, true}, {1, InputDevice::Pad, false}, {1, InputDevice::Keys, true},
        {1, InputDevice::Pad, false}, {-1, InputDevice::Pad, true}, {4, InputDevice::Pad, true},
    };
    for (const Case& c : cases) {
        menuInputPlayer = c.menuPlayer;
        ::Input::inputPlayerDevices[1] = c.device;
        h->frame();
        EXPECT_EQ(keys->isHidden(), !c.keysShown) << c.menuPlayer << " " << int(c.device);
        EXPECT_EQ(pad->isHidden(), c.keysShown) << c.menuPlayer << " " << int(c.device);
    }
    menuInputPlayer = 0;
    ::Input::inputPlayerDevices[1] = saved;
}

TEST_F(LifeTimerTest, LifeTimerScoreShowsEightDigitsCapped)
{
    start(true);
    const Flitmark::LayerHandle best = disp->mainPlayer()->findLayer("best_score");
    ASSERT_TRUE(best);
    // No frame runs anywhere in this test: the text, the layer's visibility and the banner must
    // all follow as soon as the call returns.
    disp->setScore(123);
    EXPECT_STREQ(disp->scoreText(), "00000123");
    EXPECT_FALSE(best->isHidden());
    disp->setScore(100000000);
    EXPECT_STREQ(disp->scoreText(), "99999999");
    // A score of zero hides the whole best-score layer instead of showing eight zeros.
    disp->setScore(0);
    EXPECT_TRUE(best->isHidden());
    // The new-record banner shows until the next score is set.
    disp->showNewRecord();
    EXPECT_TRUE(disp->isNewRecordShown());
    disp->setScore(500);
    EXPECT_FALSE(disp->isNewRecordShown());
}

TEST_F(LifeTimerTest, LifeTimerAContinueSendsTheLivesOutCountsThemUpAndBringsThemBack)
{
    start();
    lifeTimerDispTask.set(disp);  // where the cabinet's overlays find the display
    disp->showLife();
    h->frames(5);
    Nubi::Main::CabinetOverlays overlays;
    // Both "life" and "result_life" are read over the same stretch further down, which played()
    // cannot do, so the test keeps its own starting index.
    const size_t mark = h->animations.size();
    play.lives = 3;  // the continue's lives
    overlays.continueLives(3);
    EXPECT_EQ(disp->lifeState(), Disp::LifeState::Close) << "the panel goes out";
    EXPECT_TRUE(disp->isResultLifeBusy()) << "while the result's lives count up from none";
    bool panelBackEarly = false;
    bool broughtBack = false;
    ASSERT_TRUE(h->runUntil(
        [&] {
            // What the scene does with a bought continue: the panel back once the count is over.
            if (!broughtBack && !overlays.continueLivesCounting()) {
                overlays.bringLivesBack();
                broughtBack = true;
            }
            // While the result's lives count, the panel may only be on its way out or gone. Any
            // other state seen then means that it came back too soon.
            if (disp->isResultLifeBusy() && disp->lifeState() != Disp::LifeState::Closing &&
                disp->lifeState() != Disp::LifeState::Hidden)
                panelBackEarly = true;
            return disp->lifeState() == Disp::LifeState::Steady;
        },
        400));
    EXPECT_FALSE(panelBackEarly) << "the panel waits for the count";
    EXPECT_EQ(disp->resultShownCount(), 3);
    std::vector<std::string> life, resultLife;
    for (size_t i = mark; i < h->animations.size(); ++i) {
        if (h->animations[i].layer == "life") life.push_back(h->animations[i].animation);
        if (h->animations[i].layer == "result_life") resultLife.push_back(h->animations[i].animation);
    }
    EXPECT_TRUE(contains(life, "out"));
    EXPECT_TRUE(contains(life, "life_3"));
    EXPECT_TRUE(contains(life, "in")) << "it comes back in at the new count";
    EXPECT_TRUE(contains(resultLife, "out")) << "the count closes once it is done";
    EXPECT_TRUE(h->runUntil([&] { return disp->resultState() == Disp::ResultState::Hidden; }, 100));

    // A network match that has settled the lives sends the panel out for good.
    overlays.closeLives();
    EXPECT_TRUE(h->runUntil(
        [&] {
            overlays.continueStep();
            return disp->lifeState() == Disp::LifeState::Hidden;
        },
        100));
    // Ten more frames and another step must not bring the panel back, although the same overlays
    // object did bring it back after the first continue.
    h->frames(10);
    overlays.continueStep();
    EXPECT_EQ(disp->lifeState(), Disp::LifeState::Hidden);
    // The handle is global and would otherwise still refer to this test's display when the next
    // test runs.
    lifeTimerDispTask.reset();
}

TEST(LifeTimerBareTest, LifeTimerWithoutLayoutDoesNothingButCountTheQuitHold)
{
    // The empty asset root is set up before the harness and the display, so neither finds a layout
    // to load. Being declared first, it is also removed last.
    TempAssetRoot root;
    MenuHarness h(SceneId::Match2P, SceneId::CharacterSelect);
    ArcadePlayState play;
    play.lives = 2;
    auto* disp = new Disp(false, &play);
    EXPECT_FALSE(disp->hasLayouts());
    disp->showLife();
    disp->enableTimer();
    disp->enableTermination();
    disp->openTermination();
    EXPECT_FALSE(disp->showWinStreak(3, 2, false));
    disp->setScore(5);
    h.frames(5);
    EXPECT_FALSE(disp->isResultLifeBusy());
    // showLife() still sets the state, but with no layout the panel stays at In and never reaches
    // Steady.
    EXPECT_EQ(disp->lifeState(), Disp::LifeState::In);
    // The gauge has no picture but still counts the hold.
    int frames = 0;
    while (!disp->isTerminationConfirmed() && frames < 100) {
        disp->holdTermination(1.0f);
        h.frame();
        ++frames;
    }
    EXPECT_TRUE(disp->isTerminationConfirmed());
    // Sixty frames of hold and two to spare, the same measure as with a layout.
    EXPECT_LE(frames, 62);
}

} // namespace
} // namespace life_timer_disp_test
