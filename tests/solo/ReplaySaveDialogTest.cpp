// The match's message window over its generated layout, frame by frame: the buttons and the
// starting cursor of each kind, decide, cancel and pointer answers, the fade it clears before
// it shows, the bounded text line and the kinds it refuses.
#include "support/AssetRootFixture.h"
#include "support/MenuHarness.h"
#include "support/ButtonRing.h"

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "solo/ReplaySaveDialog.h"
#include "runtime/Input.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <string>

namespace replay_save_dialog_test {

namespace {

using Dialog = ReplayDlg::ReplaySaveDialog;

// Screen points of the buttons, from the layout: the window's centre stands 40 units above
// the screen's, the buttons 175 below it, buttons 0 and 1 at x -190 and +190, button 2 at 0.
constexpr float kButtonY = 540.0f - (40.0f - 175.0f);
// With the screen's y running down and the layout's running up, kButtonY comes to 540 - (40 - 175)
// = 675. The three x values come to 770, 1150 and 960, in the order of the buttons' indices.
constexpr float kButtonX[3] = {960.0f - 190.0f, 960.0f + 190.0f, 960.0f};

class ReplayDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fade level is a global that outlives a test. A level left above 0 would hold the
        // window in its opening state for one frame per unit.
        fadeLevel = 0.0f;
        owner = new TaskBase(1, nullptr);
        h.adopt(owner);
        dialog = new Dialog(owner);
        h.frame();
    }
    void TearDown() override
    {
        fadeLevel = 0.0f;
        // Every name the window looks up is in its generated layout and text files.
        for (const std::string& miss : h.misses) ADD_FAILURE() << "missing: " << miss;
    }

    // Frames until the window waits (for input or for its owner).
    bool untilOpen()
    {
        // Kinds without buttons settle in kStateNoInput and the others in kStateInput, so either
        // state counts as open.
        return h.runUntil([&] { return dialog->state == Dialog::kStateInput || dialog->state == Dialog::kStateNoInput; },
                          200);
    }
    bool untilClosed()
    {
        return h.runUntil([&] { return dialog->closed != 0; }, 200);
    }
    // A button the layout did not supply counts as not shown, the same as a hidden one.
    bool shown(int i) const { return dialog->buttons[i] && !dialog->buttons[i]->isHidden(); }
    // One frame with a button pressed by player 0, then released.
    void press(uint32_t bits)
    {
        // The release gets a frame of its own, so that the same button pressed twice in a row is
        // seen as two presses and not as one long hold.
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }

    MenuHarness h;
    TaskBase* owner = nullptr;
    Dialog* dialog = nullptr;
};

// The answers are values of the dialog's cursor after it has closed: the window has no separate
// result, its owner reads the cursor.
struct KindCase {
    int kind;
    bool shown[3];
    int cursor;
    int decideAnswer;  // -1: no input is read
    int cancelAnswer;
};

// Cancel gives 1 in both two-button kinds, wherever the cursor started, and 2 in the one-button
// kind. In kind 3 the cursor starts on 1 already, so decide and cancel end alike.
const KindCase kKindCases[] = {
    {0, {false, false, false}, Dialog::kNoCursor, -1, -1},
    {1, {false, false, true}, 2, 2, 2},
    {2, {true, true, false}, 0, 0, 1},
    {3, {true, true, false}, 1, 1, 1},
    {4, {false, false, false}, Dialog::kNoCursor, -1, -1},
};

} // namespace

TEST_F(ReplayDialogTest, ReplayDialogKindsShowTheirButtonsCursorAndAnswers)
{
    // One dialog object serves all ten openings (five kinds, each decided and cancelled), so every
    // closing has to leave it ready to be opened again.
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.kind);
        for (const bool cancel : {false, true}) {
            // openKind places the cursor at once, which is why it can be checked before the window
            // has finished opening.
            ASSERT_TRUE(dialog->openKind(2, c.kind, nullptr, 0));
            EXPECT_EQ(dialog->cursor, c.cursor);
            ASSERT_TRUE(untilOpen());
            for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(i), c.shown[i]) << "button " << i;
            // The key is pressed for the buttonless kinds too, to show that neither decide nor
            // cancel can end them.
            press(cancel ? ::Input::kButtonKey1 : ::Input::kButtonKey0);
            if (c.decideAnswer < 0) {
                h.frames(30);
                EXPECT_EQ(dialog->state, Dialog::kStateNoInput) << "a notice waits for its owner";
                EXPECT_EQ(dialog->closed, 0);
                // With no input read, close is the way left to end this window; without it the
                // wait below would run out.
                dialog->close();
            }
            ASSERT_TRUE(untilClosed());
            if (c.decideAnswer >= 0) {
                // For kind 2 the cursor opens on 0: decide leaves it there, while cancel moves it
                // to 1 before the window closes.
                EXPECT_EQ(dialog->cursor, cancel ? c.cancelAnswer : c.decideAnswer);
            }
            EXPECT_EQ(dialog->state, Dialog::kStateIdle);
        }
    }
}

TEST_F(ReplayDialogTest, ReplayDialogLeftRightMovesTheCursorBeforeTheDecide)
{
    // This kind starts on button 1, so the first left press has somewhere to go.
    dialog->openKind(3, Dialog::kKindTwoOnNo, nullptr, 0);
    ASSERT_TRUE(untilOpen());
    press(::Input::kButtonLeft);
    EXPECT_EQ(dialog->cursor, 0);
    press(::Input::kButtonRight);
    EXPECT_EQ(dialog->cursor, 1);
    press(::Input::kButtonRight);
    // Nothing is checked between the last two presses. The cursor stood on 1 before them, so the
    // final 0 pins their joint effect, and the closing shows that a press ended the window.
    press(::Input::kButtonKey7);
    ASSERT_TRUE(untilClosed());
    EXPECT_EQ(dialog->cursor, 0);
}

// The question to save a replay opens on "No"; the highlighted button is plain to see (it wears
// the ring, the other one none), in both kinds of two-button window and after a move.
TEST_F(ReplayDialogTest, ReplayDialogHighlightedButtonStandsOutFromTheOther)
{
    for (const int kind : {int(Dialog::kKindTwoOnNo), 2}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(dialog->openKind(2, kind, nullptr, 0));
        ASSERT_TRUE(untilOpen());
        for (const int move : {0, 1}) {
            // The cursor is read back after the move and not assumed, because the two kinds start
            // on different buttons.
            if (move) press(::Input::kButtonLeft);
            h.frames(12);
            const int chosen = dialog->cursor;
            ASSERT_TRUE(chosen == 0 || chosen == 1);
            const bool lit = buttonRingShown(dialog->buttons[chosen], "window02_button_focus");
            // 1 - chosen names the other button only while chosen is 0 or 1, which the assertion
            // above has made sure of.
            const bool other = buttonRingShown(dialog->buttons[1 - chosen], "window02_button_focus");
            EXPECT_TRUE(lit) << "cursor " << chosen;
            EXPECT_FALSE(other) << "the ring marks one button";
        }
        press(::Input::kButtonKey0);
        ASSERT_TRUE(untilClosed());
    }
}

TEST_F(ReplayDialogTest, ReplayDialogPointerPressesOnlyWhereItWentDownAndCameUp)
{
    dialog->openKind(2, Dialog::kKindTwoOnYes, nullptr, 0);
    ASSERT_TRUE(untilOpen());
    // Down on button 0, dragged to button 1 and released there: nothing is pressed.
    h.pointer(kButtonX[0], kButtonY, true);
    h.frame();
    EXPECT_EQ(dialog->cursor, 0);
    h.pointer(kButtonX[1], kButtonY, true);
    // The pointer stays down while it moves, so this frame changes the cursor but must not count
    // as a new press on button 1.
    h.frame();
    EXPECT_EQ(dialog->cursor, 1) << "the cursor follows the pointer";
    h.pointer(kButtonX[1], kButtonY, false);
    // Three frames give a wrongly accepted press time to show itself by taking the window out of
    // its input state.
    h.frames(3);
    EXPECT_EQ(dialog->state, Dialog::kStateInput);
    // Down and up on button 1 presses it.
    h.pointer(kButtonX[1], kButtonY, true);
    h.frame();
    h.pointer(kButtonX[1], kButtonY, false);
    h.frame();
    ASSERT_TRUE(untilClosed());
    EXPECT_EQ(dialog->cursor, 1);
}

TEST_F(ReplayDialogTest, ReplayDialogHiddenButtonCannotBeHit)
{
    dialog->openKind(0, Dialog::kKindOneButton, nullptr, 0);
    ASSERT_TRUE(untilOpen());
    // Button 0 has a place in the layout but is hidden in this kind, so its point must give -1.
    // The one button shown answers with its own index, 2, not with its position among the visible
    // ones.
    EXPECT_EQ(dialog->hitTestButtons(kButtonX[0], kButtonY), -1);
    EXPECT_EQ(dialog->hitTestButtons(kButtonX[2], kButtonY), 2);
}

TEST_F(ReplayDialogTest, ReplayDialogClearsTheFadeBeforeTheWindowShows)
{
    fadeLevel = 16.0f;  // a full fade
    dialog->openKind(2, Dialog::kKindTwoOnYes, nullptr, 0);
    int framesOpening = 0;
    // The limit of 40 ends the loop if the fade never clears. From 16 at one unit a frame, the
    // state has to change in the very frame that brings the level to 0.
    while (dialog->state == Dialog::kStateOpening && framesOpening < 40) {
        EXPECT_TRUE(!dialog->player || dialog->player->isHidden()) << "the window waits for the fade";
        h.frame();
        ++framesOpening;
    }
    EXPECT_EQ(fadeLevel, 0.0f);
    EXPECT_EQ(framesOpening, 16) << "one unit a frame";
}

TEST_F(ReplayDialogTest, ReplayDialogTextLineKeepsAtMostTenUnitsAndItsTerminator)
{
    const std::u16string source(200, u'7');
    const struct {
        int length;
        // The length passed in counts the terminator, so one unit less is kept: 9 gives 8 and 11
        // gives 10. Above that the limit of 10 holds, and 0 or a negative length gives an empty
        // line.
        int kept;
    } cases[] = {{0, 0}, {1, 0}, {9, 8}, {10, 9}, {11, 10}, {200, 10}, {-5, 0}};
    for (const auto& c : cases) {
        // Each case opens the window again with no close and no frame between, so a window still
        // opening accepts a new text and replaces the old one.
        ASSERT_TRUE(dialog->openKind(6, Dialog::kKindOneButton, source.c_str(), c.length));
        EXPECT_EQ(dialog->textLength, c.kept) << c.length;
        EXPECT_EQ(std::u16string(dialog->text), source.substr(0, size_t(c.kept))) << c.length;
        EXPECT_EQ(dialog->text[Dialog::kTextUnits - 1], 0) << c.length;
    }
    ASSERT_TRUE(dialog->openKind(6, Dialog::kKindOneButton, u"02/50", 10));
    EXPECT_EQ(std::u16string(dialog->text), u"02/50") << "the copy stops at the owner's terminator";
    // A null text is allowed even with a length above zero and gives an empty line.
    ASSERT_TRUE(dialog->openKind(6, Dialog::kKindOneButton, nullptr, 10));
    EXPECT_EQ(dialog->textLength, 0);
}

// The count line of the saved notice stands on the message's cast, 200 units under it.
TEST_F(ReplayDialogTest, ReplayDialogCountLineStandsTwoHundredUnderTheMessage)
{
    h.texts.clear();
    ASSERT_TRUE(dialog->openKind(6, Dialog::kKindOneButton, u"03/50", 10));
    dialog->state = Dialog::kStateOpening;
    ASSERT_TRUE(untilOpen());
    const MenuHarness::TextPut* message = nullptr;
    const MenuHarness::TextPut* line = nullptr;
    for (const MenuHarness::TextPut& t : h.texts) {
        if (t.cast != "sysfont1") continue;
        // In the harness the message itself is recorded with an empty text, so it is told from the
        // count line by that. If either is drawn in several frames, the last record is the one
        // compared.
        if (t.text.empty()) message = &t;
        else if (t.text == u"03/50") line = &t;
    }
    ASSERT_NE(message, nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->x, message->x);
    EXPECT_FLOAT_EQ(line->y - message->y, 200.0f) << "screen y runs down";
}

TEST_F(ReplayDialogTest, ReplayDialogRefusesKindsOutsideTheTable)
{
    // The table holds kinds 0 to 4, so 5 is the first number past its end and -1 the last one
    // before it.
    for (const int kind : {-1, 5, 1000}) {
        EXPECT_FALSE(dialog->openKind(2, kind, nullptr, 0)) << kind;
        EXPECT_EQ(dialog->state, Dialog::kStateIdle) << kind;
    }
}

TEST_F(ReplayDialogTest, ReplayDialogOwnersButtonSetsBecomeKindsAndCloseOnlyWhenOpen)
{
    dialog->open(2, Dialog::kButtonsTwo, nullptr, 0);
    EXPECT_EQ(dialog->kind, Dialog::kKindTwoOnNo) << "a question starts on no";
    dialog->open(24, Dialog::kButtonsOne, nullptr, 0);
    EXPECT_EQ(dialog->kind, Dialog::kKindOneButton);
    // Messages 20 and 21 ask for the same empty button set but become different kinds, so the kind
    // depends on the message number as well as on the buttons.
    dialog->open(20, Dialog::kButtonsNone, nullptr, 0);
    EXPECT_EQ(dialog->kind, Dialog::kKindBusy) << "the waiting notice shows the busy icon";
    dialog->open(21, Dialog::kButtonsNone, nullptr, 0);
    EXPECT_EQ(dialog->kind, Dialog::kKindNotice);
    ASSERT_TRUE(untilOpen());
    dialog->close();
    ASSERT_TRUE(untilClosed());
    // The second close must neither start another closing nor clear the closed flag, which the
    // owner may still want to read.
    dialog->close();
    h.frames(2);
    EXPECT_EQ(dialog->state, Dialog::kStateIdle) << "closing a closed window does nothing";
    EXPECT_EQ(dialog->closed, 1);
}

TEST_F(ReplayDialogTest, ReplayDialogAnswerHookPressesLikeThePlayer)
{
    dialog->open(2, Dialog::kButtonsTwo, nullptr, 0);
    dialog->answer(Dialog::kResultYes);
    EXPECT_EQ(dialog->state, Dialog::kStateOpening) << "no answer before the window is up";
    ASSERT_TRUE(untilOpen());
    // The same answer is given again once input is read. The question opened on no, so a closing
    // cursor of kResultYes shows that the answer moved it.
    dialog->answer(Dialog::kResultYes);
    ASSERT_TRUE(untilClosed());
    EXPECT_EQ(dialog->cursor, Dialog::kResultYes);
    dialog->open(6, Dialog::kButtonsOne, u"01/50", 10);
    ASSERT_TRUE(untilOpen());
    dialog->answer(Dialog::kResultNo);
    ASSERT_TRUE(untilClosed());
    EXPECT_EQ(dialog->cursor, Dialog::kResultDone) << "a notice can only be ended";
}

class ReplayDialogBareTest : public AssetRootFixture {};

TEST_F(ReplayDialogBareTest, ReplayDialogWithoutLayoutStillOpensAndCloses)
{
    // There is no menu harness here, so the task system is started by hand and the loops below
    // step the dialog through its own update.
    taskSystemInit();
    auto* owner = new TaskBase(1, nullptr);
    auto* d = new Dialog(owner);
    // The constructor enters the dialog in this global pointer, and ending the task system clears
    // it again. The local pointer must not be used after that.
    EXPECT_EQ(ReplayDlg::replaySaveDialog, d);
    EXPECT_EQ(d->player, nullptr) << "the asset root is empty";
    d->open(3, Dialog::kButtonsTwo, nullptr, 0);
    for (int i = 0; i < 10 && d->state != Dialog::kStateInput; ++i) d->update();
    ASSERT_EQ(d->state, Dialog::kStateInput) << "missing animations count as ended";
    d->answer(Dialog::kResultNo);
    for (int i = 0; i < 10 && !d->closed; ++i) d->update();
    EXPECT_EQ(d->closed, 1);
    EXPECT_EQ(d->cursor, Dialog::kResultNo);
    taskSystemTerm();
    EXPECT_EQ(ReplayDlg::replaySaveDialog, nullptr);
}

} // namespace replay_save_dialog_test
