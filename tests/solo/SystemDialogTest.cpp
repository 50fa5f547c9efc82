// The tournament's question window over its generated layouts, frame by frame: the
// two-button style's cursor, the players of the mask, the pointer of player 0, reopening
// while the last close still runs, and the button-less kind that ignores input.
#include "support/MenuHarness.h"
#include "support/ButtonRing.h"

#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/PopupLayer.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"
#include "solo/SystemDialog.h"
#include "support/PictureTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace system_dialog_test {

namespace {

using Dialog = SysDlg::SystemDialog;

// The two buttons of "menu/window02_popup.narc": the window stands 40 units above the
// screen's centre, its button places 110 under that, button 0 (yes) at x +190 and button 1
// (no) at -190.
constexpr float kButtonY = 540.0f - (40.0f - 110.0f);
constexpr float kButtonX[2] = {960.0f + 190.0f, 960.0f - 190.0f};

class SystemDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = new TaskBase(1, nullptr);
        h.adopt(owner);
    }
    void TearDown() override
    {
        // Every name the window looks up is in its generated layout and text files.
        for (const std::string& miss : h.misses) ADD_FAILURE() << "missing: " << miss;
    }
    Dialog* make(int style)
    {
        auto* d = new Dialog(owner, style);
        h.frame();
        return d;
    }
    bool untilInput(Dialog* d)
    {
        return h.runUntil([&] { return d->state == Dialog::kStateInput; }, 200);
    }
    bool untilDone(Dialog* d)
    {
        return h.runUntil([&] { return !d->busy; }, 200);
    }
    void press(int player, uint32_t bits)
    {
        h.hold(player, bits);
        h.frame();
        h.release(player, bits);
        h.frame();
    }
    bool shown(const Dialog* d, int i) const { return d->buttons[i] && !d->buttons[i]->isHidden(); }

    MenuHarness h;
    TaskBase* owner = nullptr;
};

} // namespace

TEST_F(SystemDialogTest, SystemDialogTwoButtonStyleOpensOnTheSecondButton)
{
    Dialog* d = make(1);
    ASSERT_NE(d->player, nullptr) << "menu/window02_popup.narc did not load";
    d->open(3);
    EXPECT_EQ(d->kind, Dialog::kKindTwo);
    EXPECT_EQ(d->cursor, 1);
    d->start(1);
    EXPECT_EQ(d->busy, 0);
    h.frame();
    EXPECT_EQ(d->busy, 1) << "busy from the first frame of the opening";
    ASSERT_TRUE(untilInput(d));
    EXPECT_TRUE(shown(d, 0));
    EXPECT_TRUE(shown(d, 1));
    EXPECT_FALSE(shown(d, 2));
    press(0, ::Input::kButtonKey0);
    ASSERT_TRUE(untilDone(d));
    EXPECT_EQ(d->cursor, 1);
    EXPECT_EQ(d->state, Dialog::kStateClosed);
}

// Each button says what pressing it answers, "Yes" for button 0 and "No" for button 1 (whose
// press sounds as a cancel), and the highlighted button is the one decide presses: the
// window's labels, read from the label sheet's source, follow the answers.
TEST_F(SystemDialogTest, SystemDialogButtonsSayWhatTheyAnswer)
{
    const std::vector<std::string> labels = pictureTexts(
        assetSourceFolder(__FILE__) + "menu/window02_popup.narc/01-window02_popup.texpack/popup_labels.dds.svg");
    ASSERT_EQ(labels.size(), 2u);
    Dialog* d = make(1);
    d->open(3);
    d->start(1);
    ASSERT_TRUE(untilInput(d));
    const char* const answers[2] = {"Yes", "No"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        for (const char* cast : {"window02_button_logo_on", "window02_button_logo_off"}) {
            const auto* image = Flitmark::asImageCast(flitFindCast(d->buttons[i], cast).get());
            ASSERT_NE(image, nullptr);
            const int cell = image->cropIndex(0);
            ASSERT_TRUE(cell >= 0 && cell < 2) << cast;
            EXPECT_EQ(labels[size_t(cell)], answers[i]) << cast;
        }
    }
    // Yes stands right of No, as in the menus' yes/no window.
    float yes[2] = {}, no[2] = {};
    popupCastWorldPosition(flitFindCast(d->buttons[0], "window02_button_shadow"), yes);
    popupCastWorldPosition(flitFindCast(d->buttons[1], "window02_button_shadow"), no);
    EXPECT_GT(yes[0], no[0]);
    // The window opens on "No"; left or right moves to "Yes" (it plays "on", "No" plays "off").
    EXPECT_EQ(d->cursor, 1);
    press(0, ::Input::kButtonLeft);
    EXPECT_EQ(d->cursor, 0);
    EXPECT_TRUE(popupIsCurrent(d->buttons[0], "on"));
    EXPECT_TRUE(popupIsCurrent(d->buttons[1], "off"));
}

// The highlighted button is plain to see: it wears the ring, the other one none, whichever it
// is.
TEST_F(SystemDialogTest, SystemDialogHighlightedButtonStandsOutFromTheOther)
{
    Dialog* d = make(1);
    ASSERT_NE(d->player, nullptr);
    d->open(3);
    d->start(1);
    ASSERT_TRUE(untilInput(d));
    for (const int chosen : {1, 0}) {
        SCOPED_TRACE(chosen);
        if (chosen == 0) press(0, ::Input::kButtonLeft);
        h.frames(12);
        ASSERT_EQ(d->cursor, chosen);
        const bool lit = buttonRingShown(d->buttons[chosen], "window02_button_focus");
        const bool other = buttonRingShown(d->buttons[1 - chosen], "window02_button_focus");
        EXPECT_TRUE(lit);
        EXPECT_FALSE(other) << "the ring marks one button";
    }
}

TEST_F(SystemDialogTest, SystemDialogOneButtonStyleAnswersTheOnlyButton)
{
    Dialog* d = make(0);
    d->open(3);
    EXPECT_EQ(d->kind, Dialog::kKindOne);
    EXPECT_EQ(d->cursor, 2);
    d->start(1);
    ASSERT_TRUE(untilInput(d));
    press(0, ::Input::kButtonLeft);
    EXPECT_EQ(d->cursor, 2) << "one button: nothing to move to";
    press(0, ::Input::kButtonKey7);
    ASSERT_TRUE(untilDone(d));
    EXPECT_EQ(d->cursor, 2);
}

// In both styles every shown button comes in with "in" and goes with "out", and the message
// stands on the point of the window's "sysfont1" cast. The OK style labels its button with
// the button's own pattern (2) and opens it on "on".
TEST_F(SystemDialogTest, SystemDialogButtonsComeAndGoWithInAndOutAndTheTextStandsOnItsPoint)
{
    for (const int style : {0, 1}) {
        SCOPED_TRACE(style);
        h.animations.clear();
        h.texts.clear();
        Dialog* d = make(style);
        ASSERT_NE(d->player, nullptr);
        d->open(3);
        if (style == 0) {
            const auto* logo = Flitmark::asImageCast(flitFindCast(d->buttons[2], "ok_button_logo").get());
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->cropIndex(0), 2);
            EXPECT_TRUE(popupIsCurrent(d->buttons[2], "on"));
        }
        d->start(1);
        ASSERT_TRUE(h.runUntil([&] { return d->state == Dialog::kStateOpenAnim; }, 100));
        int shownButtons = 0;
        for (int i = 0; i < 3; ++i) {
            if (!shown(d, i)) continue;
            ++shownButtons;
            EXPECT_TRUE(popupIsCurrent(d->buttons[i], "in")) << i;
        }
        EXPECT_EQ(shownButtons, style == 0 ? 1 : 2);
        ASSERT_TRUE(untilInput(d));
        const MenuHarness::TextPut* message = nullptr;
        for (const MenuHarness::TextPut& t : h.texts)
            if (t.cast == "sysfont1") message = &t;
        ASSERT_NE(message, nullptr);
        float point[2] = {};
        popupCastWorldPosition(flitFindCast(popupFindLayer(d->player, "window_popup_bg"), "sysfont1"), point);
        EXPECT_FLOAT_EQ(message->x, 960.0f + point[0]);
        EXPECT_FLOAT_EQ(message->y, 540.0f - point[1]);
        press(0, ::Input::kButtonKey0);
        ASSERT_TRUE(h.runUntil([&] { return d->state == Dialog::kStateClosing; }, 100));
        for (int i = 0; i < 3; ++i) {
            if (shown(d, i)) {
                EXPECT_TRUE(popupIsCurrent(d->buttons[i], "out")) << i;
            }
        }
        ASSERT_TRUE(untilDone(d));
        TaskBase::kill(d);
        h.frame();
    }
}

TEST_F(SystemDialogTest, SystemDialogAnyPlayerOfTheMaskMovesAndDecides)
{
    Dialog* d = make(1);
    d->open(5);
    d->start(0x4);  // player 2 only
    ASSERT_TRUE(untilInput(d));
    press(0, ::Input::kButtonLeft);
    press(0, ::Input::kButtonKey0);
    EXPECT_EQ(d->state, Dialog::kStateInput) << "player 0 is not in the mask";
    EXPECT_EQ(d->cursor, 1);
    press(2, ::Input::kButtonRight);
    EXPECT_EQ(d->cursor, 0);
    press(2, ::Input::kButtonKey0);
    ASSERT_TRUE(untilDone(d));
    EXPECT_EQ(d->cursor, 0);
}

TEST_F(SystemDialogTest, SystemDialogPointerOfPlayerZeroPressesWhereItWentDownAndUp)
{
    Dialog* d = make(1);
    d->open(3);
    d->start(0x4);  // the pointer is read whatever the mask
    ASSERT_TRUE(untilInput(d));
    h.pointer(kButtonX[0], kButtonY, true);
    h.frame();
    EXPECT_EQ(d->cursor, 0);
    h.pointer(kButtonX[1], kButtonY, true);
    h.frame();
    h.pointer(kButtonX[1], kButtonY, false);
    h.frames(3);
    EXPECT_EQ(d->state, Dialog::kStateInput) << "released on another button: no press";
    h.pointer(kButtonX[0], kButtonY, true);
    h.frame();
    h.pointer(kButtonX[0], kButtonY, false);
    h.frame();
    ASSERT_TRUE(untilDone(d));
    EXPECT_EQ(d->cursor, 0);
}

TEST_F(SystemDialogTest, SystemDialogReopenedDuringTheCloseWaitsForIt)
{
    Dialog* d = make(1);
    d->open(3);
    d->start(1);
    ASSERT_TRUE(untilInput(d));
    press(0, ::Input::kButtonKey0);
    ASSERT_TRUE(h.runUntil([&] { return d->state == Dialog::kStateClosing; }, 100));
    d->open(5);
    d->start(1);
    h.frame();
    EXPECT_EQ(d->state, Dialog::kStateOpening) << "the close animation ends first";
    ASSERT_TRUE(untilInput(d));
    EXPECT_EQ(d->message, 5);
    EXPECT_EQ(d->busy, 1);
}

TEST_F(SystemDialogTest, SystemDialogWithoutButtonsIgnoresInput)
{
    Dialog* d = make(1);
    d->open(3);
    d->kind = Dialog::kKindNone;
    d->start(0xF);
    ASSERT_TRUE(h.runUntil([&] { return d->state == Dialog::kStateIdle; }, 200));
    for (int p = 0; p < 4; ++p) press(p, ::Input::kButtonKey0 | ::Input::kButtonKey1);
    EXPECT_EQ(d->state, Dialog::kStateIdle);
    EXPECT_EQ(d->busy, 1) << "shown until its owner moves it on";
    EXPECT_EQ(d->hitTestButtons(kButtonX[0], kButtonY), -1);
}

} // namespace system_dialog_test
