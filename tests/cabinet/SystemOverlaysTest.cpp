// The system display and the information banner driven frame by frame over their generated
// layouts, with the platform scripted through its test interface: the countdown by the
// frame clock, the closing notice by the platform's clock, the attract warning by the card
// reader and the operator settings. Expected texts come from the message files.
#include "runtime/SceneId.h"
#include "support/CastRect.h"
#include "support/MenuHarness.h"
#include "support/MenuLayoutJson.h"
#include "support/WrittenText.h"
#include "support/TempAssetRoot.h"
#include "support/VynFolderFixture.h"

#include "cabinet/CabinetOnlineStatus.h"
#include "cabinet/CabinetOverlays.h"
#include "cabinet/CabinetStartup.h"
#include "cabinet/TrickDisp.h"
#include "cabinet/Vyn3PreloadTask.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "cabinet/Vyn3SystemDisp.h"
#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifJson.h"
#include "formats/SwifWriter.h"
#include "graphic/Flitmark/Cast.h"
#include "support/ButtonRing.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/Sprite.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"
#include "menu/ButtonGuide.h"
#include "menu/PopupLayer.h"
#include "menu/TextCastParameter.h"
#include "online/BackupRecords.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "presentation/NextNubi2P.h"
#include "presentation/NubiField2P.h"
#include "runtime/FileArchive.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"
#include "runtime/Input.h"
#include "runtime/Memory.h"
#include "graphic/SaveIcon.h"
#include "graphic/Sprite.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>

namespace system_overlays_test {
namespace {

// Monday 2026-12-14 12:00:00 UTC; the shop closes at 13:00.
constexpr int64_t kNoon = 1797249600;
constexpr int64_t kFrameStart = 5000000;  // any clock value; countdowns count from it

// The expected texts are built with the tag code the message files use for a line break, not with
// a plain newline character.
const char16_t kBreak = char16_t(TextCode::kTagNewline);

// What the tests' stand-in for the link answers.
bool matchingAvailable = false;

// The texts of the closing table, as its source file gives them.
const std::u16string kClosing[] = {
    u"Closing in ",
    u" min.",
    u"New plays for ",
    u" min.",
    u"No new plays today",
    u"Not available now: ",
    u"Please ask the staff for help.",
    u"card and online services",
    u"and also ",
    u" and ",
    u"nationwide matching",
    u"in-store matching",
};

// The display draws on several globals: the frame clock, the platform's clock, the operator
// settings, the online manager and the matching query. SetUp() and TearDown() bring these to a
// known state around each test. A test then sets what it needs, calls start(), and runs frames
// with h->frame() or, for the countdown, with frameAt(). `kestoManager` stays null unless a test
// points it at `manager`.
class SystemDisplayTest : public VynFolderFixture {
protected:
    void SetUp() override
    {
        VynFolderFixture::SetUp();
        VynTest::setClock(kNoon);
        operatorSettings = OperatorSettings{};
        // Puts back the query that some tests swap for a lambda over `matchingAvailable`. The flag
        // itself is not reset, so a test that swaps the query has to set the flag too.
        cabinetMatchingQuery = cabinetLinkQuery;
        matchSettings.sceneKind = SceneKind::Single;
        frameStartTime = kFrameStart;
    }
    void TearDown() override
    {
        // The harness goes first, while the globals are still as the test set them. `kestoManager`
        // is cleared next because it may point at this fixture's own `manager`, which is about to
        // be destroyed.
        h.reset();
        kestoManager = nullptr;
        cabinetMatchingQuery = cabinetLinkQuery;
        operatorSettings = OperatorSettings{};
        VynFolderFixture::TearDown();
    }

    // The harness on `scene` and the display made as start-up makes it.
    void start(int32_t scene = SceneId::MainMenu)
    {
        h = std::make_unique<MenuHarness>(scene, SceneId::Title);
        display = vyn3SystemDispCreate();
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->scenePlayer(), nullptr) << "common/vyn3_system.narc did not load";
        // Entries 1 and 2 of the task table hold the closing and warning message boxes. The casts
        // are unchecked, so a change in the order of that table has to be made here as well.
        closingBox = static_cast<MessageManager*>(systemDispTasks[1].get());
        warningBox = static_cast<MessageManager*>(systemDispTasks[2].get());
    }
    // One frame at the given frame-start clock.
    void frameAt(int64_t ms)
    {
        // The countdown reads this global clock, in milliseconds, so it has to be set before the
        // frame runs. Tests can jump seconds ahead in one frame this way.
        frameStartTime = static_cast<uint64_t>(ms);
        h->frame();
    }
    // Counts from the start of the harness and consumes nothing, so repeated calls give running
    // totals.
    int animationCount(const std::string& layer, const std::string& name) const
    {
        return static_cast<int>(std::count_if(h->animations.begin(), h->animations.end(), [&](const auto& a) {
            return a.layer == layer && a.animation == name;
        }));
    }
    int timerPattern(const char* cast) const
    {
        // The picture index of a digit cast is the digit it shows. A cast that is absent or is not
        // an image gives -1, which matches no digit.
        Flitmark::CastHandle c = flitFindCast(display->timerLayer(), cast);
        Flitmark::ImageCast* image = c ? Flitmark::asImageCast(c.get()) : nullptr;
        return image ? image->cropIndex(0) : -1;
    }
    // The closing time is an hour and minute of the day, while `clock` is in seconds since 1970.
    // With 13:00 and kNoon the two are 3600 seconds apart.
    void closeAt(int hour, int minute, int64_t clock)
    {
        VynTest::setClosingTime(hour, minute);
        VynTest::setClock(clock);
    }

    std::unique_ptr<MenuHarness> h;
    Vyn3SystemDisp* display = nullptr;
    MessageManager* closingBox = nullptr;
    MessageManager* warningBox = nullptr;
    KestoManager manager;
};

// [SECTION] Credits

// A task that owns a guide bar while a test runs.
class GuideOwner : public TaskBase {
public:
    GuideOwner() : TaskBase(1, nullptr) {}
};

// The credit or free-play label stands on the bottom edge where nothing else is: right of
// the guide bar's four controller panels and of the handicap menu's all-OK button, left of
// the closing notice, clear of the offline warning, and below the name plates of both match layouts (the 2-player plates end at
// y 1006, the 8-player ones above them) and the frames of the 8-player scene.
TEST_F(SystemDisplayTest, SystemDisplayCreditsStandWhereNothingElseIs)
{
    start();
    const Flitmark::LayerHandle credit = display->scenePlayer()->findLayer("credit");
    auto* owner = new GuideOwner;
    ButtonGuide* guide = ButtonGuide::create(owner, 0);
    ASSERT_TRUE(guide && guide->ready);
    // Every rectangle in this list is checked for validity before it is compared, so a cast that
    // was not found cannot pass as one that does not overlap.
    std::vector<LayoutRect> others = {castRect(flitFindCast(display->closingLayer(), "closing_plate")),
                                      castRect(flitFindCast(display->warningLayer(), "warning_plate"))};
    for (const char* panel : {"controller_1p", "controller_2p", "controller_3p", "controller_4p"})
        others.push_back(castRect(flitFindCast(guide->scenePlayer->findLayer(panel), "panel")));
    // The handicap menu's all-OK button (80 x 30 about x 960, y 1035, bobbing 2) and its
    // caption under it.
    others.push_back(LayoutRect{920.0f, 1000.0f, 1018.0f, 1078.0f, true});
    for (const char* name : {"credit_label_credit", "credit_label_freeplay", "credit_num"}) {
        const LayoutRect label = castRect(flitFindCast(credit, name));
        ASSERT_TRUE(label.valid) << name;
        // The limit of 1010 leaves four pixels below the 2-player plates, and 1080 is the bottom
        // of the screen.
        EXPECT_GE(label.top, 1010.0f) << name << " " << label;
        EXPECT_LE(label.bottom, 1080.0f) << name << " " << label;
        for (const LayoutRect& other : others) {
            ASSERT_TRUE(other.valid);
            EXPECT_FALSE(label.overlaps(other)) << name << " " << label << other;
        }
    }
    // The guide bar is taken down before the task that owns it is killed.
    ButtonGuide::destroy(guide);
    TaskBase::kill(owner);
}

// [SECTION] Countdown

TEST_F(SystemDisplayTest, SystemDisplayCountdownRunsBySecondsOfTheFrameClock)
{
    start();
    display->startTimer(20, Vyn3SystemDisp::kAnchorWindow2);
    frameAt(kFrameStart);
    EXPECT_TRUE(display->isTimerShown());
    EXPECT_EQ(display->shownSeconds(), 20);
    // "time_number0" is the tens digit and "time_number1" the units.
    EXPECT_EQ(timerPattern("time_number0"), 2);
    EXPECT_EQ(timerPattern("time_number1"), 0);
    // Whole seconds that have passed are taken off: 999 ms still shows 20, and 1000 ms shows 19.
    frameAt(kFrameStart + 999);
    EXPECT_EQ(display->shownSeconds(), 20);
    frameAt(kFrameStart + 1000);
    EXPECT_EQ(display->shownSeconds(), 19);
    EXPECT_EQ(timerPattern("time_number0"), 1);
    EXPECT_EQ(timerPattern("time_number1"), 9);
    EXPECT_FALSE(display->isTimeUp());
    // Zero and time-up come in the same frame. Long after that the display still shows 0 and does
    // not go negative.
    frameAt(kFrameStart + 20000);
    EXPECT_EQ(display->shownSeconds(), 0);
    EXPECT_TRUE(display->isTimeUp());
    frameAt(kFrameStart + 90000);
    EXPECT_EQ(display->shownSeconds(), 0);

    // The offset cast stands where the anchor does.
    float offset[2], anchor[2];
    popupCastWorldPosition(flitFindCast(display->timerLayer(), "offset"), offset);
    popupCastWorldPosition(flitFindCast(display->timerLayer(), "pos_win_2"), anchor);
    EXPECT_FLOAT_EQ(offset[0], anchor[0]);
    EXPECT_FLOAT_EQ(offset[1], anchor[1]);
}

// The continue question: its countdown stands clear of the titled window, its title
// ("CONTINUE?") included, once both have come in.
TEST_F(SystemDisplayTest, SystemDisplayContinueCountdownKeepsClearOfTheQuestion)
{
    start(SceneId::Endless);
    TaskBase* owner = new TaskBase(1, nullptr);
    auto* dialog = new vyn3SystemDlg::Vyn3SystemDialog(owner, 2);
    ASSERT_NE(dialog->windowPlayer(), nullptr) << "common/vyn3_window_popup.narc did not load";
    // The question's kind and the countdown's anchor come from the overlays' own constants, so the
    // test follows the real continue question if either is changed.
    dialog->open(0, 1, Nubi::Main::CabinetOverlays::kLivesContinue.kind);
    dialog->start();
    display->startTimer(20, Nubi::Main::CabinetOverlays::kCountdownAnchor);
    ASSERT_TRUE(h->runUntil([&] { return dialog->getState() == vyn3SystemDlg::Vyn3SystemDialog::kWaiting; }, 120));
    // The dialog is waiting by now, but the countdown has its own animation, so thirty more frames
    // let both settle before they are measured.
    for (int f = 0; f < 30; ++f) h->frame();
    Flitmark::LayerHandle window = dialog->windowPlayer()->findLayer("window");
    ASSERT_TRUE(window);
    const auto rect = [](const Flitmark::CastHandle& cast) {
        EXPECT_TRUE(cast);
        TextCastParameter place;
        place.readFromCast(cast);
        // The cast's position is taken as its centre, so half the size goes to each side. The
        // result is in the order left, right, top, bottom, which overlap() relies on.
        return std::array<float, 4>{place.x - place.width / 2, place.x + place.width / 2, place.y - place.height / 2,
                                    place.y + place.height / 2};
    };
    const auto overlap = [](const std::array<float, 4>& a, const std::array<float, 4>& b) {
        // The comparisons are strict, so two rectangles that merely touch do not count as
        // overlapping. The title can therefore stand exactly on the window's edge.
        return a[0] < b[1] && b[0] < a[1] && a[2] < b[3] && b[2] < a[3];
    };
    const std::array<float, 4> countdown = rect(flitFindCast(display->timerLayer(), "time_plate"));
    const std::array<float, 4> title = rect(flitFindCast(window, "window_logo"));
    const std::array<float, 4> plate = rect(flitFindCast(window, "window_plate"));
    // A rectangle of no width could pass the overlap checks without proving anything, so both
    // widths are checked first.
    EXPECT_GT(countdown[1] - countdown[0], 0.0f);
    EXPECT_GT(title[1] - title[0], 0.0f);
    EXPECT_FALSE(overlap(countdown, title)) << "countdown y " << countdown[2] << ".." << countdown[3] << ", title y "
                                           << title[2] << ".." << title[3];
    EXPECT_FALSE(overlap(countdown, plate));
    EXPECT_FALSE(overlap(title, plate)) << "the title stands on the window's edge";
}

// The match's continue countdown stands in the gap between the two fields' next-piece
// windows (the computer's one included, in single play), covering neither.
TEST_F(SystemDisplayTest, SystemDisplayContinueCountdownKeepsClearOfTheNextWindows)
{
    start(SceneId::Endless);
    display->startTimer(20, Nubi::Main::CabinetOverlays::kCountdownAnchor);
    for (int f = 0; f < 30; ++f) h->frame();
    const LayoutRect countdown = castRect(flitFindCast(display->timerLayer(), "time_plate"));
    ASSERT_TRUE(countdown.valid);
    for (int position = 0; position < 2; ++position) {
        const auto origin = Nubi::P2P::fieldOrigin(position);
        const Nubi::P2P::NextNubi2P::WindowRect w = Nubi::P2P::NextNubi2P::windowRect(position, false);
        // The next window's rectangle is relative to its field, so the field's origin is added to
        // bring it into the screen coordinates of the countdown.
        const LayoutRect next{origin.x + w.x, origin.x + w.x + w.width, origin.y + w.y, origin.y + w.y + w.height, true};
        EXPECT_FALSE(countdown.overlaps(next)) << "display position " << position << ": countdown " << countdown
                                               << ", next window " << next;
    }
}

TEST_F(SystemDisplayTest, SystemDisplayCountdownAbove99ShowsAndCountsFrom99)
{
    start();
    // The limit of 99 applies to what is shown and not to what is counted. The digits therefore
    // stand at 99 until 51 seconds have passed, when 150 - 51 = 99, and move from there.
    display->startTimer(150, Vyn3SystemDisp::kAnchorMenu);
    frameAt(kFrameStart);
    EXPECT_EQ(display->shownSeconds(), 99);
    EXPECT_EQ(timerPattern("time_number0"), 9);
    // 150 s counted: after 60 s it shows 90.
    frameAt(kFrameStart + 60000);
    EXPECT_EQ(display->shownSeconds(), 90);
}

TEST_F(SystemDisplayTest, SystemDisplayPausedCountdownResumesFromItsValue)
{
    start();
    display->startTimer(20, 10);
    frameAt(kFrameStart + 5000);
    EXPECT_EQ(display->shownSeconds(), 15);
    display->setTimerPaused(true);
    // Thirty-five paused frames, one second apart, must not use up any time. On resuming at 40 s
    // the countdown goes on from 15, so 41 s shows 14 and 55 s shows 0.
    for (int s = 6; s <= 40; ++s) frameAt(kFrameStart + s * 1000);
    EXPECT_EQ(display->shownSeconds(), 15);
    display->setTimerPaused(false);
    frameAt(kFrameStart + 41000);
    EXPECT_EQ(display->shownSeconds(), 14);
    frameAt(kFrameStart + 55000);
    EXPECT_EQ(display->shownSeconds(), 0);
}

TEST_F(SystemDisplayTest, SystemDisplayCountdownStartedAtClockZeroStillCounts)
{
    // A frame clock of 0 is a time like any other, not "never started".
    start();
    // The clock is set to 0 after the display is made and right before the countdown starts, so 0
    // is the start time it records. Three seconds later it must show 20 - 3 = 17.
    frameStartTime = 0;
    display->startTimer(20, 10);
    frameAt(3000);
    EXPECT_EQ(display->shownSeconds(), 17);
}

TEST_F(SystemDisplayTest, SystemDisplayRestartAtTheSameAnchorKeepsItsInAnimation)
{
    start();
    display->startTimer(20, 10);
    frameAt(kFrameStart);
    EXPECT_EQ(animationCount("time", "in"), 1);
    frameAt(kFrameStart + 4000);
    // Restarting at the same anchor sets the value back to 20 without playing "in" again, so the
    // countdown does not flicker. A different anchor moves it and does play "in", as the next
    // restart shows.
    display->startTimer(20, 10);
    frameAt(kFrameStart + 4000);
    EXPECT_EQ(display->shownSeconds(), 20);
    EXPECT_EQ(animationCount("time", "in"), 1);
    display->startTimer(20, 9);
    frameAt(kFrameStart + 4000);
    EXPECT_EQ(animationCount("time", "in"), 2);
    float offset[2], anchor[2];
    popupCastWorldPosition(flitFindCast(display->timerLayer(), "offset"), offset);
    popupCastWorldPosition(flitFindCast(display->timerLayer(), "pos_win_1"), anchor);
    EXPECT_FLOAT_EQ(offset[1], anchor[1]);
}

TEST_F(SystemDisplayTest, SystemDisplayRefusesAnchorsOutsideTheTable)
{
    start();
    // The table runs from 0 to 10, and 10 is used as a good anchor in other tests. -1 and 11 are
    // the first values outside it on either side.
    for (int32_t anchor : {-1, 11, 1000}) {
        display->startTimer(20, anchor);
        frameAt(kFrameStart);
        EXPECT_FALSE(display->isTimerShown()) << anchor;
    }
}

TEST_F(SystemDisplayTest, SystemDisplayClosedCountdownHidesWhenItsOutEnds)
{
    start();
    display->startTimer(20, 8);
    frameAt(kFrameStart);
    // Closing starts the "out" animation, and the countdown counts as shown until that has ended.
    // A countdown closed early is not time up.
    display->closeTimer();
    EXPECT_TRUE(h->runUntil([&] { return !display->isTimerShown(); }, 60));
    EXPECT_FALSE(display->isTimeUp());
}

// [SECTION] Closing time

TEST_F(SystemDisplayTest, SystemDisplayClosingNoticeByMinutesLeft)
{
    kestoManager = &manager;
    start();
    // The prompt is opened so that its press text can be seen to go once new plays have ended.
    display->showPressStart(true, false);
    struct Case {
        int64_t clock;
        bool shown;
        std::u16string text;
        bool pressDisplayed;
    };
    // Minutes left are rounded up: at kNoon + 30 there are 3570 seconds left, which is 59.5 and
    // shows as 60. New plays end 40 minutes before closing, so 60 - 40 = 20 are left for them, and
    // at exactly 40 there are none.
    const Case cases[] = {
        // 95 minutes: nothing yet.
        {kNoon - 35 * 60, false, u"", true},
        // 59:30: 60 minutes to closing, 20 of new plays.
        {kNoon + 30, true, kClosing[0] + u"60" + kClosing[1] + kBreak + kClosing[2] + u"20" + kClosing[3], true},
        // Exactly 40: no new plays, and the prompt's press text goes.
        {kNoon + 20 * 60, true, kClosing[0] + u"40" + kClosing[1] + kBreak + kClosing[4], false},
        // Closing time itself: only the no-more-plays line.
        {kNoon + 60 * 60, true, kClosing[4], false},
    };
    // One display goes through all the cases in turn, so the notice has to change its text and its
    // visibility while running.
    for (const Case& c : cases) {
        closeAt(13, 0, c.clock);
        h->frame();
        EXPECT_EQ(display->closingLayer() && !display->closingLayer()->isHidden(), c.shown) << c.clock;
        if (c.shown) {
            EXPECT_EQ(display->closingText(), c.text) << c.clock;
        }
        // The plate is in the layout and the text is in a separate message box, so the two have to
        // appear and disappear together.
        EXPECT_EQ(closingBox->visible, c.shown);
        Flitmark::CastHandle press = flitFindCast(display->pressStart().layer(), "press");
        ASSERT_TRUE(press);
        EXPECT_EQ(press->isDisplayed(), c.pressDisplayed) << c.clock;
    }
}

TEST_F(SystemDisplayTest, SystemDisplayClosingTextRebuiltOnlyWhenTheMinuteChanges)
{
    kestoManager = &manager;
    start();
    closeAt(13, 0, kNoon + 5);  // 3595 s: 60 minutes
    h->frame();
    EXPECT_EQ(display->closingTextBuilds(), 1u);
    // 59 seconds past noon leaves 3541 s, which still rounds up to 60 minutes, and the last pass
    // leaves 3540 s, exactly 59. The text therefore changes in the last of these 55 frames and in
    // no other.
    for (int s = 6; s <= 60; ++s) {
        VynTest::setClock(kNoon + s);
        h->frame();
    }
    // 3540 s at 12:01:00 is 59 minutes: one more build.
    EXPECT_EQ(display->closingMinutesShown(), 59);
    EXPECT_EQ(display->closingTextBuilds(), 2u);
}

TEST_F(SystemDisplayTest, SystemDisplayClosingNeedsTheOnlineManagerAndHugeSettingsDoNotWrap)
{
    start();
    closeAt(13, 0, kNoon);
    h->frame();
    // An hour before closing the notice would be due, but `kestoManager` is null here and the
    // layer stays hidden.
    EXPECT_TRUE(display->closingLayer()->isHidden());
    // A display window of 0x7FFFFFFF minutes would wrap in 32 bits; in 64 it covers the day.
    kestoManager = &manager;
    manager.settings.closeMinutesDisplay = 0x7FFFFFFF;
    // This is 02:00, eleven hours before closing. The notice shows at that distance only because
    // of the huge display window.
    closeAt(13, 0, kNoon - 10 * 3600);
    h->frame();
    EXPECT_FALSE(display->closingLayer()->isHidden());
    // Taking the manager away while the notice is up must hide both the layer and its box in the
    // next frame.
    kestoManager = nullptr;
    h->frame();
    EXPECT_TRUE(display->closingLayer()->isHidden());
    EXPECT_FALSE(closingBox->visible);
}

// [SECTION] Test mode, credits and the attract warning

TEST_F(SystemDisplayTest, SystemDisplayTestModeHidesCreditsIconAndNotices)
{
    // The marker file has to be in place before restart(), which is where the platform picks up
    // its folder again.
    writeText("vyn_test_mode", "");
    restart();
    VynTest::setClock(kNoon + 30);
    VynTest::setClosingTime(13, 0);
    ASSERT_TRUE(Sequence_isTest());
    kestoManager = &manager;
    // With this switch off, an attract scene and 59:30 to closing, the warning, the match group
    // and the closing notice would all show in normal running. Their absence below is therefore
    // the work of test mode.
    operatorSettings.nationwideEnabled = 0;
    start(SceneId::Notice);
    display->showPressStart(true, false);
    h->frames(3);
    FlitmarkScenePlayer* player = display->scenePlayer();
    const Flitmark::LayerHandle credit = player->findLayer("credit");
    for (const char* cast : {"credit_label_credit", "credit_label_freeplay", "credit_num"})
        EXPECT_TRUE(flitFindCast(credit, cast)->isHidden()) << cast;
    EXPECT_TRUE(flitFindCast(player->findLayer("networkicon"), "icon")->isHidden());
    EXPECT_TRUE(display->closingLayer()->isHidden());
    EXPECT_TRUE(display->warningLayer()->isHidden());
    EXPECT_TRUE(display->matchGroupLayer()->isHidden());
}

TEST_F(SystemDisplayTest, SystemDisplayCreditTextFollowsThePlatformAndFreePlayNeverSetsIt)
{
    useSettings("");
    restart();
    VynTest::setCredits(2, 0);
    start();
    h->frame();
    EXPECT_STREQ(display->creditText(), "2");
    h->frames(5);
    // Six frames have run with the same credits, and the text was built in the first of them
    // alone.
    EXPECT_EQ(display->creditTextBuilds(), 1u);
    VynTest::setCredits(3, 1);
    h->frame();
    EXPECT_EQ(display->creditTextBuilds(), 2u);
    // The form of a partial credit is left open; what counts is that the text was built again and
    // differs.
    EXPECT_STRNE(display->creditText(), "2");
    // The harness goes before the settings change and the restart, so no display lives across the
    // two runs.
    h.reset();

    useSettings("free_play = 1\n");
    restart();
    start();
    h->frames(3);
    const Flitmark::LayerHandle credit = display->scenePlayer()->findLayer("credit");
    EXPECT_FALSE(flitFindCast(credit, "credit_label_freeplay")->isHidden());
    EXPECT_TRUE(flitFindCast(credit, "credit_num")->isHidden());
    // Free play shows its label in place of the number, so no credit text is built for this new
    // display.
    EXPECT_EQ(display->creditTextBuilds(), 0u);
}

TEST_F(SystemDisplayTest, SystemDisplayLongCreditTextIsCutAtACharacterBoundary)
{
    // 200 two-byte characters and a four-byte one: 404 bytes of UTF-8, more than the
    // 256-byte text. The shown text is the longest whole-character prefix that fits with its
    // terminating zero.
    std::u16string text(200, u'\u00E9');
    // One character outside the basic plane: two units in UTF-16 and four bytes in UTF-8, which
    // gives 200 * 2 + 4 = 404 bytes.
    text += u"\U0001F600";
    useSettings("");
    restart();
    VynTest::setCreditText(text.c_str());
    start();
    h->frame();
    const std::string shown = display->creditText();
    EXPECT_EQ(shown.size(), 254u) << "127 whole two-byte characters; the 128th would leave no room for the zero";
    // U+00E9 is the bytes C3 A9 in UTF-8. Checking them pair by pair shows that no character was
    // cut in half.
    for (size_t i = 0; i + 1 < shown.size(); i += 2) {
        EXPECT_EQ(uint8_t(shown[i]), 0xC3u);
        EXPECT_EQ(uint8_t(shown[i + 1]), 0xA9u);
    }
    // Takes the scripted text away again, so that later tests get the platform's own credit text.
    VynTest::setCreditText(nullptr);
}

TEST_F(SystemDisplayTest, SystemDisplayWarningCodesBeforeAndAfterThePressStartLatch)
{
    kestoManager = &manager;
    struct Case {
        uint8_t nationwide, inStore;
        bool dbAlive, serverOk, matching, latch;
        int32_t code;  // -1: no warning
        std::u16string text;
    };
    const std::u16string end = kBreak + kClosing[6];
    // The code is a sum: 1 for the card and online services, 2 for nationwide matching and 4 for
    // in-store matching. Both kinds of matching give 6, and everything together gives 7. In the
    // last case the services take the first line and the matching follows on a line of its own
    // after "and also".
    const Case cases[] = {
        // Before the latch only the operator's switches count, even with the card database down.
        {1, 1, false, false, false, false, -1, u""},
        {0, 1, false, false, false, false, 2, kClosing[5] + kClosing[10] + end},
        {0, 0, true, true, true, false, 6, kClosing[5] + kClosing[10] + kClosing[9] + kClosing[11] + end},
        {1, 0, true, true, true, false, 4, kClosing[5] + kClosing[11] + end},
        // After it: the card database and the server, and the link's matching server.
        {1, 1, false, true, true, true, 1, kClosing[5] + kClosing[7] + end},
        {1, 1, true, false, true, true, 1, kClosing[5] + kClosing[7] + end},
        {1, 1, true, true, false, true, 6, kClosing[5] + kClosing[10] + kClosing[9] + kClosing[11] + end},
        {1, 1, false, false, false, true, 7,
         kClosing[5] + kClosing[7] + kBreak + kClosing[8] + kClosing[10] + kClosing[9] + kClosing[11] + end},
        {1, 1, true, true, true, true, -1, u""},
    };
    for (const Case& c : cases) {
        operatorSettings.nationwideEnabled = c.nationwide;
        operatorSettings.inStoreEnabled = c.inStore;
        VynTest::setCardDbAlive(c.dbAlive);
        manager.serverOk = c.serverOk ? 1 : 0;
        // No running link here: the link's answer is the case's.
        matchingAvailable = c.matching;
        cabinetMatchingQuery = [] { return matchingAvailable; };
        // A new display for each case starts with the latch unset and its build count at zero. The
        // latch would otherwise carry over from one case to the next.
        start(SceneId::Notice);
        if (c.latch) {
            // Opening the prompt and closing it again sets the latch. It stays set with the prompt
            // gone, which is what the cases after it depend on.
            display->showPressStart(true, false);
            display->showPressStart(false, false);
        }
        h->frames(2);
        const bool on = c.code >= 0;
        EXPECT_EQ(!display->warningLayer()->isHidden(), on) << c.code;
        EXPECT_EQ(warningBox->visible, on);
        if (on) {
            EXPECT_EQ(display->warningCodeShown(), c.code);
            EXPECT_EQ(display->warningText(), c.text) << c.code;
            // Two frames have run, so a count of one shows that an unchanged code does not build
            // the text again.
            EXPECT_EQ(display->warningTextBuilds(), 1u);
        }
        h.reset();
    }
}

TEST_F(SystemDisplayTest, SystemDisplayWarningAndGroupOnlyInAttractScenes)
{
    // The operator's switch alone is reason enough for a warning, without the prompt ever having
    // been shown. What is left to decide is the scene.
    operatorSettings.nationwideEnabled = 0;
    start(SceneId::MainMenu);
    h->frame();
    EXPECT_TRUE(display->warningLayer()->isHidden());
    EXPECT_TRUE(display->matchGroupLayer()->isHidden());
    // The scene number is changed under the running display. A match scene alone is not an attract
    // scene: the scene kind decides, as the change to Endless shows.
    currentSceneId = SceneId::Match2P;
    matchSettings.sceneKind = SceneKind::AttractDemo;  // the attract demo match
    h->frame();
    EXPECT_FALSE(display->warningLayer()->isHidden());
    EXPECT_FALSE(display->matchGroupLayer()->isHidden());
    matchSettings.sceneKind = SceneKind::Endless;
    h->frame();
    EXPECT_TRUE(display->warningLayer()->isHidden());
    EXPECT_TRUE(display->matchGroupLayer()->isHidden());
    EXPECT_FALSE(warningBox->visible);
}

TEST_F(SystemDisplayTest, SystemDisplayNetworkIconNeedsDatabaseServerAndMatching)
{
    start();
    h->frame();
    // Pattern 1 is the offline icon and 2 the online one. Here there is no manager at all.
    EXPECT_EQ(display->networkIconPattern(), 1);
    kestoManager = &manager;
    manager.serverOk = 1;
    matchingAvailable = true;
    // The lambda captures nothing and reads the flag at each call, so the flag can change later
    // without the query being set again.
    cabinetMatchingQuery = [] { return matchingAvailable; };
    VynTest::setCardDbAlive(true);
    h->frame();
    EXPECT_EQ(display->networkIconPattern(), 2);
    // Just one of the three conditions is dropped, and that is enough to go back to the offline
    // icon.
    VynTest::setCardDbAlive(false);
    h->frame();
    EXPECT_EQ(display->networkIconPattern(), 1);
    // A manager without a link: matching is not available.
    VynTest::setCardDbAlive(true);
    cabinetMatchingQuery = cabinetLinkQuery;
    h->frame();
    EXPECT_EQ(display->networkIconPattern(), 1);
}

// [SECTION] Prompt and banner

TEST_F(SystemDisplayTest, SystemDisplayPromptOpensLoopsAndClosesThroughPress)
{
    start();
    EXPECT_FALSE(display->isPressStartShown());
    display->showPressStart(true, false);
    EXPECT_TRUE(display->isPressStartShown());
    EXPECT_TRUE(h->runUntil([&] { return popupIsCurrent(display->pressStart().layer(), "loop"); }, 30));
    // The second argument chooses how the prompt leaves: with true it plays "press" and hides when
    // that ends, with false it is gone at once, as the last lines check.
    display->showPressStart(false, true);
    EXPECT_TRUE(popupIsCurrent(display->pressStart().layer(), "press"));
    EXPECT_TRUE(h->runUntil([&] { return !display->isPressStartShown(); }, 30));
    display->showPressStart(true, false);
    display->showPressStart(false, false);
    EXPECT_FALSE(display->isPressStartShown());
}

TEST_F(SystemDisplayTest, SystemDisplayNewChallengerHoldsItsLoopThenLeaves)
{
    start();
    display->showNewChallenger(60);
    EXPECT_TRUE(display->isNewChallengerShown());
    int frames = 0;
    while (display->isNewChallengerShown() && frames < 400) h->frame(), ++frames;
    // In (15), sixty updates of the loop, out (15): about 90 frames, never for ever.
    EXPECT_GE(frames, 80);
    EXPECT_LT(frames, 120);
}

// The lines of a box's text as written: where each starts (the pen x of its first character)
// and ends (the pen x of its last plus that character's advance), read from the position
// codes the box hands its writer before every character.
struct WrittenLine {
    // Both positions are in the pen coordinates of the text, and `end` lies past the last
    // character by that character's advance.
    float start;
    float end;
};
// Walks the writer's code stream and keeps the pen position that the cursor codes set. A null box
// or a box without a writer gives no lines, and so does a stream without characters.
std::vector<WrittenLine> writtenLines(const MessageManager* box)
{
    std::vector<WrittenLine> lines;
    const TextWriter* writer = box ? box->writer() : nullptr;
    if (!writer) return lines;
    const uint16_t* codes = writer->codes();
    float x = 0.0f, y = 0.0f, lineY = 0.0f;
    for (size_t i = 0; i < writer->codeCount(); ++i) {
        const uint16_t code = codes[i];
        if (!TextCode::isControl(code)) {
            // A new line begins with the first character and whenever the pen's y differs from
            // that of the character before. `end` is then overwritten by each further character,
            // so the last one on the line decides it.
            if (lines.empty() || y != lineY) lines.push_back({x, x});
            lines.back().end = x + writer->glyphAdvance(code);
            lineY = y;
            continue;
        }
        if (code == TextCodeBuffer::kFont) {
            // A font code is followed by four words. Stepping over them keeps their values from
            // being read as characters; the loop's own step skips the code itself.
            i += 4;
            continue;
        }
        // Every other control code is taken to carry one float in two 16-bit words, the low half
        // first: 1.0f, which is 0x3F800000, comes as 0x0000 and 0x3F80. A code with another number
        // of words would need its own branch here, or the walk would lose its place.
        const float value = std::bit_cast<float>(uint32_t(codes[i + 1]) | uint32_t(codes[i + 2]) << 16);
        if (code == TextCodeBuffer::kCursorX) x = value;
        if (code == TextCodeBuffer::kCursorY) y = value;
        i += 2;
    }
    return lines;
}

// Both notices are short paragraphs: the block is centred on its layout cast and every line
// starts at the block's left edge, so lines of different widths start at one x and the
// widest one spans the block.
TEST_F(SystemDisplayTest, SystemDisplayNoticeLinesStartAtTheBlocksLeftEdge)
{
    kestoManager = &manager;
    // The warning with everything down after the prompt (three lines), and 59:30 to closing
    // with 20 minutes of plays (two lines).
    operatorSettings.nationwideEnabled = 1;
    operatorSettings.inStoreEnabled = 1;
    VynTest::setCardDbAlive(false);
    manager.serverOk = 0;
    matchingAvailable = false;
    cabinetMatchingQuery = [] { return matchingAvailable; };
    closeAt(13, 0, kNoon + 30);
    start(SceneId::Notice);
    // The prompt has to be up for the card services and the server to count. Without it, both
    // operator switches being on would mean no warning.
    display->showPressStart(true, false);
    h->frames(2);
    struct Box {
        const char* name;
        MessageManager* box;
        Flitmark::LayerHandle layer;
        size_t lines;
    };
    // The line counts follow from the breaks in the composed texts: code 7 has two and gives three
    // lines, and the closing notice has one and gives two.
    for (const Box& b : {Box{"warning", warningBox, display->warningLayer(), 3},
                         Box{"closing", closingBox, display->closingLayer(), 2}}) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(b.layer && !b.layer->isHidden());
        EXPECT_EQ(b.box->alignMode, 0);
        const std::vector<WrittenLine> lines = writtenLines(b.box);
        ASSERT_EQ(lines.size(), b.lines) << "the text's lines as composed";
        float right = lines[0].end, widest = 0.0f, narrowest = 1e9f;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_FLOAT_EQ(lines[i].start, lines[0].start) << "line " << i;
            right = std::max(right, lines[i].end);
            widest = std::max(widest, lines[i].end - lines[i].start);
            narrowest = std::min(narrowest, lines[i].end - lines[i].start);
        }
        // Lines of equal width would start at one x even if each were centred by itself. The
        // difference of more than 20 makes the check of the starts mean something.
        ASSERT_GT(widest, narrowest + 20.0f) << "lines of different widths";
        // The block, from the common left edge to the widest line's end, is centred on the cast.
        TextCastParameter cast;
        cast.readFromCast(flitFindCast(b.layer, "SystemFont01"));
        // The middle of the block is compared with the cast's centre, with half a pixel allowed
        // for rounding.
        EXPECT_NEAR((lines[0].start + right) / 2.0f, cast.x, 0.5f);
    }
}

// A layout without the closing and warning layers has no notices: the display runs on with
// both boxes empty and hidden while closing time is near and the warning would be on.
TEST_F(SystemDisplayTest, SystemDisplayLayoutWithoutNoticeLayersShowsNoNotice)
{
    // Has to come before start(), which then loads the archive written here and not the generated
    // one.
    TempAssetRoot root;
    swif::Layout layout;
    std::string error;
    ASSERT_TRUE(swif::layoutFromJson(
        menuJsonLayout("vyn3_system", menuJsonLayer("networkicon", 0, menuJsonImageCast("icon", 1, 3), "") + "," +
                                          menuJsonLayer("press_start", 1, menuJsonImageCast("press", 1, 1),
                                                        menuJsonAnimations({{"in", 4}, {"loop", 8}, {"press", 4}}))),
        layout, error))
        << error;
    Formats::NarcWriter narc;
    // The archive holds the layout first and then a texture pack, which is empty here.
    narc.add(swif::writeSwif(layout));
    narc.add(Formats::texturePackWrite({}));
    root.write("common/vyn3_system.narc", narc.build());

    kestoManager = &manager;
    // With this switch off and closing time near, both notices have a reason to show. What stops
    // them is the lack of a layer.
    operatorSettings.nationwideEnabled = 0;
    closeAt(13, 0, kNoon + 30);
    start(SceneId::Notice);
    ASSERT_FALSE(display->closingLayer());
    ASSERT_FALSE(display->warningLayer());
    display->showPressStart(true, false);
    h->frames(3);
    EXPECT_TRUE(display->isPressStartShown()) << "the rest of the display goes on";
    EXPECT_FALSE(closingBox->visible);
    EXPECT_FALSE(warningBox->visible);
    // No text is built for a notice that has nowhere to stand.
    EXPECT_EQ(display->closingTextBuilds(), 0u);
    EXPECT_EQ(display->warningTextBuilds(), 0u);
}

TEST_F(SystemDisplayTest, SystemDisplayWithoutLayoutDoesNothing)
{
    // An empty asset root: the display's archive is missing and every operation is a no-op.
    TempAssetRoot root;
    // start() is not used here because it insists on a loaded layout. The display is made directly
    // and gets no message boxes either.
    h = std::make_unique<MenuHarness>(SceneId::Notice, SceneId::Title);
    auto* bare = new Vyn3SystemDisp(nullptr, nullptr);
    EXPECT_EQ(bare->scenePlayer(), nullptr);
    bare->startTimer(20, 10);
    bare->showPressStart(true, true);
    bare->showNewChallenger(60);
    bare->closeTimer();
    bare->setTimerPaused(true);
    h->frames(3);
    EXPECT_FALSE(bare->isTimerShown());
    EXPECT_FALSE(bare->isTimeUp());
    EXPECT_FALSE(bare->isPressStartShown());
    EXPECT_FALSE(bare->isNewChallengerShown());
    // Drawing has to cope with having neither a layout nor boxes.
    bare->draw();
}

} // namespace
} // namespace system_overlays_test

namespace system_overlays_test {
namespace {

// [SECTION] Information banner

class TrickBannerTest : public ::testing::Test {
protected:
    // The banner is handed the box it writes its notice into, and the tests read the text back
    // from that box. Neither is deleted here.
    void SetUp() override
    {
        h = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
        box = new MessageManager(nullptr, 0, 0);
        banner = new TrickDisp(box);
    }
    std::unique_ptr<MenuHarness> h;
    MessageManager* box = nullptr;
    TrickDisp* banner = nullptr;
};

TEST_F(TrickBannerTest, TrickBannerSlidesInShowsTheNoticeThreeSecondsAndLeaves)
{
    ASSERT_NE(banner->scenePlayer(), nullptr) << "common/info_command.narc did not load";
    EXPECT_TRUE(banner->scenePlayer()->isHidden());
    // Five frames without show() leave the banner idle: it does not start by itself.
    h->frames(5);
    EXPECT_EQ(banner->state(), TrickDisp::kIdle);
    banner->show();
    EXPECT_EQ(banner->state(), TrickDisp::kComingIn);
    EXPECT_FALSE(banner->scenePlayer()->isHidden());
    ASSERT_TRUE(h->runUntil([&] { return banner->state() == TrickDisp::kShowing; }, 60));
    // The column picks the notice in the message file. It is set while the notice stands and goes
    // back to -1 when the banner is idle again.
    EXPECT_EQ(banner->messageColumn(), 4);
    EXPECT_TRUE(box->visible);
    EXPECT_EQ(writtenText(box), u"The server could not be reached. Your play continues offline.");
    int shown = 0;
    while (banner->state() == TrickDisp::kShowing && shown < 400) h->frame(), ++shown;
    // 180 frames are three seconds at 60 frames a second. The text goes as soon as they are over,
    // while the banner still has to slide out.
    EXPECT_EQ(shown, 180);
    EXPECT_FALSE(box->visible);
    ASSERT_TRUE(h->runUntil([&] { return banner->state() == TrickDisp::kIdle; }, 60));
    EXPECT_TRUE(banner->scenePlayer()->isHidden());
    EXPECT_EQ(banner->messageColumn(), -1);
}

TEST_F(TrickBannerTest, TrickBannerShownAgainWhileShowingStartsOver)
{
    banner->show();
    ASSERT_TRUE(h->runUntil([&] { return banner->state() == TrickDisp::kShowing; }, 60));
    // 100 of the 180 frames are used up before the second show(). The banner then comes in anew
    // and has the full 180 again, not the 80 that were left.
    h->frames(100);
    banner->show();
    EXPECT_EQ(banner->state(), TrickDisp::kComingIn);
    EXPECT_TRUE(popupIsCurrent(banner->layer(), "in"));
    ASSERT_TRUE(h->runUntil([&] { return banner->state() == TrickDisp::kShowing; }, 60));
    EXPECT_EQ(banner->framesLeft(), 180);
}

TEST(TrickBannerBareTest, TrickBannerWithoutLayoutStillEnds)
{
    TempAssetRoot root;
    MenuHarness h(SceneId::MainMenu, SceneId::Title);
    auto* banner = new TrickDisp(nullptr);
    EXPECT_EQ(banner->scenePlayer(), nullptr);
    banner->show();
    // With no layout and no box the banner still has to run out its time, and 200 frames leave
    // room for the 180 of the notice.
    EXPECT_TRUE(h.runUntil([&] { return banner->state() == TrickDisp::kIdle; }, 200));
    banner->draw();
}

// [SECTION] Asset preload

TEST(PreloadListTest, PreloadPathsInTheirOrder)
{
    struct Entry {
        int index;
        const char* path;
    };
    // Most entries are the first or last of a run, where a slip in the index arithmetic would
    // show. The numbers have gaps and extras: index 102 is background 12 and 103 is background 14,
    // and k01 to k24 take the 26 places from 11 to 36 because names such as "k16_2p" stand among
    // them.
    const Entry entries[] = {
        {0, "chain_seed/drop3.dat"},
        {8, "chain_seed/sdrop5.dat"},
        {9, "common/vyn3_gameover.narc"},
        {10, "common/button.narc"},
        {11, "common/chara_tex_LL_k01.narc"},
        {27, "common/chara_tex_LL_k16_2p.narc"},
        {36, "common/chara_tex_LL_k24.narc"},
        {37, "common/chara_tex_L_k01.narc"},
        {63, "common/menu_bg.narc"},
        {64, "cutin/cutin_2p/cutin_2p.narc"},
        {65, "cutin/cutin_2p/cutin_chara_tex_2p_k01.narc"},
        {91, "ingame_bg/bg_0001.narc"},
        {102, "ingame_bg/bg_0012.narc"},
        {103, "ingame_bg/bg_0014.narc"},
        {134, "ingame_bg/bg_0045.narc"},
        {135, "menu/vyn3_entry.narc"},
        {139, "nubi/vyn3_life_and_timer/vyn3_life_and_timer.narc"},
        {140, "nubi/vyn3_name_position/vyn3_name_position.narc"},
        {141, "nubi/field_bg2p/field_bg2p_k01.narc"},
        {167, "nubi/info_boost/info_boost.narc"},
        {168, "nubi/nubi2p/nubi_tide.dat"},
        {182, "nubi/nubi2p/nubi_dash.dat"},
        {183, "nubi/nubi2p/nubi2P.narc"},
        {184, "nubi/result/result_01/result_01.narc"},
        {188, "nubi/result/result_05/result_05.narc"},
        {189, "nubi/sousai_2p/sousai_2p.narc"},
        {190, "nubi/sousai_2p/sousai_chara_tex_k01.narc"},
        {215, "nubi/sousai_2p/sousai_chara_tex_k24.narc"},
        {216, "vost/Nubi/menu/vyn3_nubi_menu.narc"},
        {219, "toko/toko.narc"},
    };
    char path[128];
    for (const Entry& e : entries) {
        ASSERT_TRUE(Vyn3PreloadTask::path(e.index, path, sizeof path)) << e.index;
        EXPECT_STREQ(path, e.path) << e.index;
    }
    // 220 is one past the last file and -1 is below the first. Both are refused, which is also how
    // a caller can find the end of the list.
    EXPECT_FALSE(Vyn3PreloadTask::path(220, path, sizeof path));
    EXPECT_FALSE(Vyn3PreloadTask::path(-1, path, sizeof path));
}

// Let the file thread finish a read (they take well under a millisecond here), so that
// the test counts frames and does not wait out the file layer's sleeps.
void finishRead(uint32_t key)
{
    while (fileRequestPending(key)) filePumpRequests();
}

// The preload over a root holding the first `present` files of the list.
class PreloadRunTest : public ::testing::Test {
protected:
    void fill(int present)
    {
        char path[128];
        for (int i = 0; i < present; ++i) {
            ASSERT_TRUE(Vyn3PreloadTask::path(i, path, sizeof path));
            // Each file gets its own length and pattern, 64 bytes for the first and one more for
            // each that follows.
            root.write(path, patternBytes(64 + i, uint32_t(i)));
        }
    }
    // Declared before the harness, so the files are still there while the harness is being
    // destroyed.
    TempAssetRoot root;
    std::unique_ptr<MenuHarness> h;
};

TEST_F(PreloadRunTest, PreloadReadsEveryFileOnceAndEnds)
{
    fill(Vyn3PreloadTask::kFileCount);
    h = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    auto* task = new Vyn3PreloadTask(nullptr);
    TaskHandle handle;
    handle.set(task);
    int reads = 0, lastIndex = -1;
    int frames = 0;
    // The task goes away by itself when it is done, so `task` may be used only after the handle
    // has shown that it still exists. The frame limit ends the loop if it never does.
    while (handle.get() && frames < 5000) {
        // Counts each change of the index, starting from -1. Indexes 0 to 220 give 221 changes,
        // one more than there are files.
        if (task->index() != lastIndex) ++reads, lastIndex = task->index();
        // The read runs on the file thread: let it finish so that frames, not time, count.
        if (task->state() == Vyn3PreloadTask::kWaitRead) {
            char path[128];
            ASSERT_TRUE(Vyn3PreloadTask::path(task->index(), path, sizeof path));
            // The key the task waits on has to be the one made from the path of its current index,
            // so the right file is being read.
            EXPECT_EQ(task->readKey(), fileRequestKey(path));
            finishRead(task->readKey());
        }
        h->frame();
        ++frames;
    }
    EXPECT_FALSE(handle.get());
    // Indexes 0-219 were read, and the task ended at 220.
    EXPECT_EQ(reads, Vyn3PreloadTask::kFileCount + 1);
    EXPECT_EQ(lastIndex, Vyn3PreloadTask::kFileCount);
    handle.reset();
}

TEST_F(PreloadRunTest, PreloadStopsAtTheFirstMissingFile)
{
    // Files 0 to 4 exist, so index 5 is the first that cannot be read, and the task has to end
    // there without trying a later one.
    fill(5);
    h = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    auto* task = new Vyn3PreloadTask(nullptr);
    TaskHandle handle;
    handle.set(task);
    int last = -1;
    int frames = 0;
    while (handle.get() && frames < 2000) {
        // Read before the frame, because the task may be gone after it.
        last = task->index();
        if (task->state() == Vyn3PreloadTask::kWaitRead) finishRead(task->readKey());
        EXPECT_LE(last, 5);
        h->frame();
        ++frames;
    }
    EXPECT_FALSE(handle.get());
    EXPECT_EQ(last, 5);
    handle.reset();
}

TEST_F(PreloadRunTest, PreloadKilledWhileReadingLetsItsReadFinish)
{
    fill(Vyn3PreloadTask::kFileCount);
    h = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    auto* task = new Vyn3PreloadTask(nullptr);
    h->frame();
    ASSERT_EQ(task->state(), Vyn3PreloadTask::kWaitRead);
    // The key is copied while the task still exists, since the task must not be touched once it
    // has been killed and a frame has run.
    const uint32_t key = task->readKey();
    TaskBase::kill(task);
    h->frame();  // deleted: the read it waited for is no longer listed
    EXPECT_FALSE(fileRequestPending(key));
    // A few more frames show that nothing still refers to the deleted task.
    h->frames(3);
}

} // namespace
} // namespace system_overlays_test

namespace system_overlays_test {
namespace {

// [SECTION] System dialog

using vyn3SystemDlg::Vyn3SystemDialog;

// Screen points (pixels from the top left) of the two buttons of a two-button window.
constexpr float kButton0X = 960.0f - 190.0f, kButton1X = 960.0f + 190.0f, kButtonY = 540.0f + 130.0f;

// The handler's context is the address of a counter, so a test can tell a handler that was called
// twice from one that was called once.
void countCall(void* context) { ++*static_cast<int*>(context); }

// A test makes the dialog with start(), which shows nothing yet, and then opens it, through
// openTwo() for the usual two buttons. `calls` is not reset by start(), so it adds up over a whole
// test.
class SystemDialogTest : public ::testing::Test {
protected:
    // Kind 0 is the window with at most one button, kind 1 has two buttons, and kind 2 is the
    // titled question. `ownText` adds the text files that the cursor-dependent text needs.
    void start(int32_t kind, bool ownText = false)
    {
        h = std::make_unique<MenuHarness>(SceneId::Match2P, SceneId::CharacterSelect);
        owner = new TaskBase(1, nullptr);
        dialog = ownText ? new Vyn3SystemDialog(owner, kind, "vost/text/vyn3/vyn3_dialog_F0Japanese.narc",
                                                "vost/text/vyn3/vyn3_dialogJapanese.mtx")
                         : new Vyn3SystemDialog(owner, kind);
    }
    void openTwo(int32_t logo = 0)
    {
        dialog->open(0, 1, logo);
        dialog->start();
        // The handler is set after start() and has to be accepted. It is refused for a window
        // without buttons.
        ASSERT_TRUE(dialog->setResultHandler({countCall, &calls}));
        ASSERT_TRUE(h->runUntil([&] { return dialog->getState() == Vyn3SystemDialog::kWaiting; }, 120));
    }
    // A button word pressed for one frame.
    void tap(uint32_t bits)
    {
        // The second frame lets the dialog see the button released. Without it, two taps of one
        // button in a row would look like a single long press.
        h->hold(0, bits);
        h->frame();
        h->release(0, bits);
        h->frame();
    }
    int soundCount(int32_t id) const { return static_cast<int>(std::count(h->sounds.begin(), h->sounds.end(), id)); }

    std::unique_ptr<MenuHarness> h;
    TaskBase* owner = nullptr;
    Vyn3SystemDialog* dialog = nullptr;
    int calls = 0;
};

TEST_F(SystemDialogTest, SystemDialogTwoButtonsOpenOnTheSecondAndDecideCallsTheHandlerOnce)
{
    start(1);
    ASSERT_NE(dialog->windowPlayer(), nullptr) << "common/vyn3_window_popup.narc did not load";
    openTwo();
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->getChoice(), 1);
    // Opening already plays the cursor sound once, so the first move brings the count to two.
    EXPECT_EQ(soundCount(Vyn3SystemDialog::kSeCursor), 1);
    tap(Input::kButtonLeft);
    EXPECT_EQ(dialog->getChoice(), 0);
    EXPECT_EQ(soundCount(Vyn3SystemDialog::kSeCursor), 2);
    // Pressed by hand and not with tap(), whose second frame would run before the state could be
    // checked.
    h->hold(0, Input::kButtonKey0);
    h->frame();
    h->release(0, Input::kButtonKey0);
    EXPECT_EQ(dialog->getState(), Vyn3SystemDialog::kChosen);
    EXPECT_EQ(soundCount(Vyn3SystemDialog::kSeDecide), 1);
    EXPECT_TRUE(popupIsCurrent(dialog->buttonLayer(0), "press"));
    // While the button plays "press" the choice is made but not yet reported.
    EXPECT_EQ(calls, 0);
    // Called once "press" has ended, as the window starts to go out.
    ASSERT_TRUE(h->runUntil([&] { return calls > 0; }, 60));
    EXPECT_TRUE(popupIsCurrent(dialog->buttonLayer(0), "out_on") || popupIsCurrent(dialog->buttonLayer(0), "press"));
    ASSERT_TRUE(h->runUntil([&] { return dialog->isIdle(); }, 60));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dialog->isShown());
    // The choice can still be read after the window has closed.
    EXPECT_EQ(dialog->getChoice(), 0);
}

// The continue question opens on its second button (END); whichever button is chosen stands
// out plainly: it wears the ring, the other one none (it used to be only a little larger).
TEST_F(SystemDialogTest, SystemDialogChosenButtonStandsOutFromTheOther)
{
    for (const int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        start(kind, kind == 2);
        ASSERT_NE(dialog->windowPlayer(), nullptr);
        openTwo();
        for (const int chosen : {1, 0}) {
            // The window opens on button 1, so the first pass needs no key. One press to the left
            // then reaches button 0.
            if (chosen == 0) tap(Input::kButtonLeft);
            // Gives the buttons time to finish changing over before the ring is looked for.
            h->frames(12);
            ASSERT_EQ(dialog->getChoice(), chosen);
            const bool lit = buttonRingShown(dialog->buttonLayer(chosen), "button_focus");
            const bool other = buttonRingShown(dialog->buttonLayer(1 - chosen), "button_focus");
            EXPECT_TRUE(lit) << "chosen " << chosen;
            EXPECT_FALSE(other) << "the ring marks one button";
        }
        // The owner is killed and one frame runs before the harness goes, so the next kind starts
        // without the old dialog.
        TaskBase::kill(owner);
        h->frame();
        h.reset();
    }
}

TEST_F(SystemDialogTest, SystemDialogTouchDraggedOffChoosesNothingAndATapChooses)
{
    start(1);
    openTwo();
    EXPECT_EQ(dialog->hitTestButtons(kButton0X, kButtonY), 0);
    EXPECT_EQ(dialog->hitTestButtons(kButton1X, kButtonY), 1);
    EXPECT_EQ(dialog->hitTestButtons(960.0f, 100.0f), -1);
    // Touching a button moves the cursor to it at once, but the choice waits for the release.
    h->pointer(kButton0X, kButtonY, true);
    h->frame();
    EXPECT_EQ(dialog->getChoice(), 0);
    h->pointer(kButton1X, kButtonY, true);
    h->frame();
    // The finger went down on button 0 and comes up on button 1. Since the two differ, nothing is
    // chosen and neither sound plays.
    h->pointer(kButton1X, kButtonY, false);
    h->frames(3);
    EXPECT_EQ(dialog->getState(), Vyn3SystemDialog::kWaiting);
    EXPECT_EQ(soundCount(Vyn3SystemDialog::kSeDecide) + soundCount(Vyn3SystemDialog::kSeCancel), 0);
    h->pointer(kButton1X, kButtonY, true);
    h->frame();
    h->pointer(kButton1X, kButtonY, false);
    h->frame();
    EXPECT_EQ(dialog->getState(), Vyn3SystemDialog::kChosen);
    EXPECT_EQ(dialog->getChoice(), 1);
    // Choosing the second button plays the cancel sound, where the first button plays the decide
    // sound.
    EXPECT_EQ(soundCount(Vyn3SystemDialog::kSeCancel), 1);
}

TEST_F(SystemDialogTest, SystemDialogDisabledButtonRefusesWithItsMaskShown)
{
    start(1);
    openTwo();
    dialog->setButtonEnabled(0, false);
    // The window opens on button 1, so moving right wraps round to button 0. A disabled button can
    // still be reached by the cursor; it just cannot be chosen.
    tap(Input::kButtonRight);
    ASSERT_EQ(dialog->getChoice(), 0);
    tap(Input::kButtonKey0);
    EXPECT_EQ(soundCount(Vyn3SystemDialog::kSeRefused), 1);
    EXPECT_EQ(dialog->getState(), Vyn3SystemDialog::kWaiting);
    // The mask marks the disabled button alone. The other one stays clear.
    EXPECT_FALSE(flitFindCast(dialog->buttonLayer(0), "button_mask")->isHidden());
    EXPECT_TRUE(flitFindCast(dialog->buttonLayer(1), "button_mask")->isHidden());
    // Players outside the accepted mask are not heard.
    dialog->setAcceptedPlayers(0);
    tap(Input::kButtonLeft);
    EXPECT_EQ(dialog->getChoice(), 0);
}

TEST_F(SystemDialogTest, SystemDialogNoticeWaitsForItsOwnerAndCallsNoHandler)
{
    start(0);
    // Zero buttons make the window a plain notice. It has no result to report, so the handler is
    // refused.
    dialog->prepare(3, 0);
    dialog->start();
    EXPECT_FALSE(dialog->setResultHandler({countCall, &calls}));
    ASSERT_TRUE(h->runUntil([&] { return dialog->getState() == Vyn3SystemDialog::kNotice; }, 120));
    // A notice has no time limit: 200 frames change nothing and cancel() is refused, so its owner
    // has to call close().
    h->frames(200);
    EXPECT_EQ(dialog->getState(), Vyn3SystemDialog::kNotice);
    EXPECT_FALSE(dialog->cancel());
    dialog->close();
    ASSERT_TRUE(h->runUntil([&] { return dialog->isIdle(); }, 120));
    EXPECT_EQ(calls, 0);
}

TEST_F(SystemDialogTest, SystemDialogForcedCloseCallsTheHandlerOnce)
{
    start(0);
    dialog->prepare(2, 2);  // kind 0 shows one button
    EXPECT_EQ(dialog->buttonCount(), 1);
    // The requested choice is kept as given, although it lies past the one button that is shown.
    EXPECT_EQ(dialog->getChoice(), 2);
    dialog->start();
    ASSERT_TRUE(dialog->setResultHandler({countCall, &calls}));
    ASSERT_TRUE(h->runUntil([&] { return dialog->getState() == Vyn3SystemDialog::kWaiting; }, 120));
    // close() ends a waiting window from outside, and the handler is still called. The two later
    // calls find the window closing or closed and must not cause a second report.
    dialog->close();
    h->frame();
    dialog->close();  // already closing: refused
    ASSERT_TRUE(h->runUntil([&] { return dialog->isIdle(); }, 120));
    dialog->close();  // closed: refused
    h->frames(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(SystemDialogTest, SystemDialogCancelOnlyWhileWaitingWithTwoButtons)
{
    start(1);
    dialog->open(0, 1, 0);
    // The window has been opened but not started, so there is nothing to cancel yet.
    EXPECT_FALSE(dialog->cancel());
    dialog->start();
    dialog->setResultHandler({countCall, &calls});
    ASSERT_TRUE(h->runUntil([&] { return dialog->getState() == Vyn3SystemDialog::kWaiting; }, 120));
    // The cursor is moved to button 0 first. The choice of 1 after cancel() then comes from the
    // cancel and not from where the window opened.
    tap(Input::kButtonLeft);
    EXPECT_TRUE(dialog->cancel());
    EXPECT_EQ(dialog->getChoice(), 1);
    EXPECT_EQ(soundCount(Vyn3SystemDialog::kSeCancel), 1);
    // The first cancel has already taken the window out of the waiting state, so a second one is
    // refused.
    EXPECT_FALSE(dialog->cancel());
    ASSERT_TRUE(h->runUntil([&] { return dialog->isIdle(); }, 120));
    EXPECT_EQ(calls, 1);
}

TEST_F(SystemDialogTest, SystemDialogTitledKindSwitchesItsTextWithTheCursor)
{
    start(2, true);
    ASSERT_NE(dialog->textBox(), nullptr);
    openTwo(2);
    // The question's texts, as the message file gives them.
    EXPECT_EQ(writtenText(dialog->textBox()), u"The play ends here.Thank you for playing!");
    // Right wraps from button 1 to button 0, and the text has to change to that of the newly
    // chosen button.
    tap(Input::kButtonRight);
    EXPECT_EQ(writtenText(dialog->textBox()), u"The play goes on.Your lives and time are refilled.");
}

TEST_F(SystemDialogTest, SystemDialogBalloonOpensAndCloses)
{
    start(2);
    // The balloon runs by itself: the dialog's window is neither opened nor started in this test.
    dialog->openBalloon();
    ASSERT_TRUE(h->runUntil([&] { return dialog->balloonState() == Vyn3SystemDialog::kBalloonIdle; }, 60));
    EXPECT_FALSE(dialog->balloonPlayer()->isHidden());
    EXPECT_TRUE(popupIsCurrent(dialog->balloonLayer(), "loop"));
    dialog->closeBalloon();
    ASSERT_TRUE(h->runUntil([&] { return dialog->balloonState() == Vyn3SystemDialog::kBalloonHidden; }, 60));
    EXPECT_TRUE(dialog->balloonPlayer()->isHidden());
}

TEST(SystemDialogBareTest, SystemDialogWithoutLayoutStillClosesAndCallsItsHandler)
{
    TempAssetRoot root;
    MenuHarness h(SceneId::Match2P, SceneId::CharacterSelect);
    auto* owner = new TaskBase(1, nullptr);
    auto* dialog = new Vyn3SystemDialog(owner, 1);
    int calls = 0;
    dialog->open(0, 1, 0);
    dialog->start();
    dialog->setResultHandler({countCall, &calls});
    // Without a layout there are no animations to wait for, yet the dialog has to pass through the
    // same states. A caller that waits for the result would otherwise hang.
    ASSERT_TRUE(h.runUntil([&] { return dialog->getState() == Vyn3SystemDialog::kWaiting; }, 60));
    // With no picture there is nothing to touch, so even the middle of a button's usual place hits
    // nothing.
    EXPECT_EQ(dialog->hitTestButtons(kButton0X, kButtonY), -1);
    EXPECT_TRUE(dialog->cancel());
    EXPECT_TRUE(h.runUntil([&] { return dialog->isIdle(); }, 60));
    EXPECT_EQ(calls, 1);
    dialog->openBalloon();
    EXPECT_TRUE(h.runUntil([&] { return dialog->balloonState() == Vyn3SystemDialog::kBalloonIdle; }, 60));
}

} // namespace
} // namespace system_overlays_test

namespace system_overlays_test {
namespace {

// [SECTION] Save icon

TEST(SaveIconSpritesTest, SaveIconSpritesComeFromTheirTextureAndFollowTheShownFlag)
{
    MenuHarness h(SceneId::MainMenu, SceneId::Title);
    auto* icon = new SaveIcon;
    // saveIconSetShown() finds the icon through this global handle, so it has to be set first and
    // cleared at the end of the test.
    saveIconTask.set(icon);
    ASSERT_NE(icon->texture, nullptr);
    // On failure the first file that was not found is printed.
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    for (Sprite* sprite : icon->sprites) {
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->texture, icon->texture);
        EXPECT_TRUE(sprite->isHidden());
    }
    // The disc and the caption side by side, 64 texels high.
    EXPECT_FLOAT_EQ(icon->sprites[0]->width + icon->sprites[1]->width, 256.0f);
    // The caption's part of the texture begins where the disc's ends, so together the two sprites
    // cover the 256 texels without a gap or an overlap.
    EXPECT_FLOAT_EQ(icon->sprites[1]->u, icon->sprites[0]->width);
    saveIconSetShown(true);
    EXPECT_TRUE(saveIconShown());
    for (Sprite* sprite : icon->sprites) EXPECT_FALSE(sprite->isHidden());
    saveIconSetShown(false);
    EXPECT_FALSE(saveIconShown());
    for (Sprite* sprite : icon->sprites) EXPECT_TRUE(sprite->isHidden());
    icon->drawSprites();  // headless: nothing to draw into, nothing drawn
    saveIconTask.reset();
}

} // namespace
} // namespace system_overlays_test
