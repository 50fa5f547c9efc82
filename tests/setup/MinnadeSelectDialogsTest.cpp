// The multi-player select's two dialogs, driven frame by frame: the style dialog's wrapping
// selection, its back and decide, and the person-or-computer dialog's focus, value steps,
// decide, back, range collapse and change callback.

#include <gtest/gtest.h>

#include <vector>

#include "graphic/ResFlitmarkProject.h"
#include "runtime/FileArchive.h"
#include "setup/ModeSelectDialog.h"
#include "setup/PersonComDialog.h"
#include "support/MenuHarness.h"

namespace minnade_select_dialogs_test {
namespace {

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int32_t kSeDecide = 72, kSeCancel = 73, kSeCursor = 75;

// Both dialog fixtures below drive their dialog through these helpers: a press advances the frames
// itself, so a test can read the dialog's fields as soon as the helper returns.
class MinnadeSelectDialogsTest : public ::testing::Test {
protected:
    // One frame with the buttons newly pressed, then one with them released.
    void press(uint32_t bits)
    {
        h.hold(0, bits);
        h.pulse(0, bits);
        h.frame();
        h.release(0, bits);
        // The released frame lets a second press of the same button count as a new one, which
        // tests that press right twice in a row rely on.
        h.frame();
    }
    // Only the frame of the press (the buttons let go before the next frame).
    void pressFrame(uint32_t bits)
    {
        h.hold(0, bits);
        h.pulse(0, bits);
        h.frame();
        // No frame runs after the release, so the caller sees the state the press frame itself
        // left, such as kStateClosing before the closing has moved on.
        h.release(0, bits);
    }
    int count(int32_t id) const
    {
        // Totals run over the whole recorded list, so an expected count includes sounds from
        // earlier presses in the same test.
        int n = 0;
        for (int32_t s : h.sounds) n += s == id;
        return n;
    }

    MenuHarness h{5, 1};
};

// --- Style dialog -------------------------------------------------------------------------

class ModeSelectDialogTest : public MinnadeSelectDialogsTest {
protected:
    void SetUp() override
    {
        // The multi-player select's own layout, so decide waits for a real press.
        const uint32_t archive = fileOpenArchive("arcade_select/minnade/minnade.narc", 0, true);
        ASSERT_NE(archive, kArchiveHandleNone);
        project = new ResFlitmarkProject(nullptr, archive, 0, 1);
        fileCloseArchive(archive);
        dialog = new ModeSelectDialog(nullptr, project, nullptr);
        h.adopt(dialog);
        dialog->open();
        // Input tests need the dialog past its opening; the wait fails the setup if it is not
        // active within 60 frames.
        ASSERT_TRUE(h.runUntil([&] { return dialog->state == ModeSelectDialog::kStateActive; }, 60));
    }
    // The dialog was given a pointer to the project, so it is killed and one more frame runs
    // before the project is deleted. If the archive did not open, both pointers are still null and
    // this does no harm.
    void TearDown() override
    {
        if (dialog) TaskBase::kill(dialog);
        h.frame();
        delete project;
    }
    ResFlitmarkProject* project = nullptr;
    ModeSelectDialog* dialog = nullptr;
};

TEST_F(ModeSelectDialogTest, SelectionWrapsBothWays)
{
    EXPECT_TRUE(dialog->openFlag);
    EXPECT_EQ(dialog->selection, ModeSelectDialog::kVersus);
    press(kLeft);
    EXPECT_EQ(dialog->selection, ModeSelectDialog::kTournament) << "left from versus wraps";
    press(kRight);
    EXPECT_EQ(dialog->selection, ModeSelectDialog::kVersus) << "right from tournament wraps";
    press(kRight);
    EXPECT_EQ(dialog->selection, ModeSelectDialog::kTournament);
    // Three moves, two of them wraps: a wrap sounds like an ordinary step.
    EXPECT_EQ(count(kSeCursor), 3);
}

TEST_F(ModeSelectDialogTest, BackClosesAtOnceWithResultOne)
{
    // Preset to the other outcome, so the cancelled result below can come only from the back
    // press.
    dialog->result = ModeSelectDialog::kResultDecided;
    pressFrame(kBack);
    EXPECT_EQ(dialog->result, ModeSelectDialog::kResultCancelled);
    EXPECT_EQ(dialog->state, ModeSelectDialog::kStateClosing);
    EXPECT_EQ(count(kSeCancel), 1);
    ASSERT_TRUE(h.runUntil([&] { return !dialog->openFlag; }, 60));
    EXPECT_EQ(dialog->state, ModeSelectDialog::kStateClosed);
}

TEST_F(ModeSelectDialogTest, DecideClosesAfterThePressWithResultZero)
{
    press(kRight);
    pressFrame(kDecide);
    EXPECT_EQ(dialog->result, ModeSelectDialog::kResultDecided);
    EXPECT_EQ(count(kSeDecide), 1);
    // The state is checked right after the press frame and again after four further frames, so a
    // decide that closed at once would fail here, unlike back.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(dialog->state, ModeSelectDialog::kStateDecided) << "decide waits for its press, frame " << frame;
        h.frame();
    }
    ASSERT_TRUE(h.runUntil([&] { return !dialog->openFlag; }, 60));
    // The choice moved to before deciding must survive the closing, since it is read after
    // openFlag has dropped.
    EXPECT_EQ(dialog->selection, ModeSelectDialog::kTournament);
}

// --- Person-or-computer dialog -----------------------------------------------------------

class PersonComDialogTest : public MinnadeSelectDialogsTest {
protected:
    // A static function cannot reach the fixture, so the fixture passes itself as the context and
    // gets it back here.
    static void onChange(PersonComDialog* dialog, void* context)
    {
        auto* self = static_cast<PersonComDialogTest*>(context);
        self->calls.push_back(self->h.frameCount());
        // Minimum and maximum are set to the same number, which forces selector 1 to follow:
        // selector 0 at 2, 3 or 4 gives 0, 1 or 2.
        if (self->tie) dialog->selectors[1]->setRange(dialog->selectors[0]->value - 2, dialog->selectors[0]->value - 2);
    }
    void openWith(PersonComDialog::Range players, PersonComDialog::Range computers, int32_t mode = 0)
    {
        dialog = new PersonComDialog(nullptr, 39, &PersonComDialogTest::onChange, this);
        h.adopt(dialog);
        dialog->open(players, computers, mode);
        ASSERT_TRUE(h.runUntil([&] { return dialog->state == PersonComDialog::kStateActive; }, 60));
    }
    int32_t value(int i) const { return dialog->selectors[i]->value; }

    PersonComDialog* dialog = nullptr;
    // Frame number of each callback, so a test can check both how many calls came and that they
    // fell on different frames.
    std::vector<uint32_t> calls;
    bool tie = false;
};

TEST_F(PersonComDialogTest, FocusSkipsADisabledSelector)
{
    // A range reads as enabled flag, minimum, maximum, and the value starts at the minimum:
    // selector 0 runs 2 to 4 from 2, and selector 1 is disabled.
    openWith({1, 2, 4}, {0, 0, 2});
    EXPECT_EQ(dialog->focus, PersonComDialog::kFocusPlayers);
    EXPECT_EQ(value(0), 2);
    press(kUp);
    EXPECT_EQ(dialog->focus, PersonComDialog::kFocusButton) << "up from selector 0 wraps to OK";
    press(kDown);
    EXPECT_EQ(dialog->focus, PersonComDialog::kFocusPlayers) << "down from OK skips nothing to reach 0";
    press(kDown);
    EXPECT_EQ(dialog->focus, PersonComDialog::kFocusButton) << "down from 0 skips the disabled selector 1";
    press(kUp);
    EXPECT_EQ(dialog->focus, PersonComDialog::kFocusPlayers) << "up from OK skips the disabled selector 1";
    EXPECT_EQ(count(kSeCursor), 4);
}

TEST_F(PersonComDialogTest, OnlySelectorOneEnabledTakesTheFocus)
{
    openWith({0, 3, 8}, {1, 0, 5});
    EXPECT_EQ(dialog->focus, PersonComDialog::kFocusComputers);
    // A disabled selector still receives its range's minimum as its value, although the focus
    // passes it by.
    EXPECT_EQ(value(0), 3);
    EXPECT_EQ(value(1), 0);
}

TEST_F(PersonComDialogTest, HeldRightStaysAtTheMaximumAndAFreshPressWraps)
{
    openWith({1, 2, 4}, {0, 0, 2});
    // Two fresh presses step 2 to 3 to 4, leaving the value at the maximum for the hold that
    // follows.
    press(kRight);
    press(kRight);
    EXPECT_EQ(value(0), 4);
    // Held: repeat pulses without a new trigger.
    h.hold(0, kRight);
    h.pulse(0, kRight);
    h.frame();
    EXPECT_EQ(value(0), 2) << "the first frame of this hold is a fresh press";
    // With no release in between, these two pulses are repeats of the same hold and step 2 to 3 to
    // 4.
    h.pulse(0, kRight);
    h.frame();
    h.pulse(0, kRight);
    h.frame();
    EXPECT_EQ(value(0), 4);
    for (int i = 0; i < 3; ++i) {
        h.pulse(0, kRight);
        h.frame();
    }
    EXPECT_EQ(value(0), 4) << "held right stays at the maximum";
    // Without this release the next press would continue the hold and could not count as fresh.
    h.release(0, kRight);
    h.frame();
    press(kRight);
    EXPECT_EQ(value(0), 2) << "a fresh press wraps to the minimum";
    press(kLeft);
    EXPECT_EQ(value(0), 4) << "a fresh left at the minimum wraps to the maximum";
    h.hold(0, kLeft);
    // The first two frames step 4 to 3 to 2 and the other four leave it there; if repeats wrapped,
    // six steps would end on 4 again.
    for (int i = 0; i < 6; ++i) {
        h.pulse(0, kLeft);
        h.frame();
    }
    EXPECT_EQ(value(0), 2) << "held left stays at the minimum";
}

TEST_F(PersonComDialogTest, DecideOnASelectorMovesToOkAndOkDecides)
{
    openWith({1, 2, 4}, {0, 0, 2});
    // Deciding takes two steps from a selector: the first press moves the focus to OK and leaves
    // the dialog active, the second sets the result. Both play the decide sound.
    press(kDecide);
    EXPECT_EQ(dialog->focus, PersonComDialog::kFocusButton);
    EXPECT_EQ(dialog->state, PersonComDialog::kStateActive);
    press(kDecide);
    EXPECT_EQ(dialog->result, PersonComDialog::kResultDecided);
    EXPECT_EQ(count(kSeDecide), 2);
    ASSERT_TRUE(h.runUntil([&] { return dialog->state == PersonComDialog::kStateClosed; }, 60));
}

TEST_F(PersonComDialogTest, BackClosesAtOnceWithResultOne)
{
    openWith({1, 2, 4}, {0, 0, 2});
    dialog->result = PersonComDialog::kResultDecided;
    pressFrame(kBack);
    EXPECT_EQ(dialog->result, PersonComDialog::kResultCancelled);
    EXPECT_EQ(dialog->state, PersonComDialog::kStateClosing);
    EXPECT_EQ(count(kSeCancel), 1);
}

TEST_F(PersonComDialogTest, RangesBelowTheirMinimumCollapseToIt)
{
    // Both maximums lie below their minimums (3 under 5, -4 under 2), so the maximum is raised to
    // the minimum and one value remains.
    openWith({1, 5, 3}, {1, 2, -4});
    EXPECT_EQ(dialog->selectors[0]->minimum, 5);
    EXPECT_EQ(dialog->selectors[0]->maximum, 5);
    EXPECT_EQ(value(0), 5);
    EXPECT_EQ(dialog->selectors[1]->maximum, 2);
    EXPECT_EQ(value(1), 2);
    // With minimum and maximum both 5, even a fresh press that wraps lands on 5 again.
    press(kRight);
    EXPECT_EQ(value(0), 5);
}

TEST_F(PersonComDialogTest, CallbackAtOpenAndOnceForEachFrameThatChangedAValue)
{
    // Must be set before opening, because open already calls the callback; that first call ties
    // selector 1 to 2 - 2 = 0.
    tie = true;
    openWith({1, 2, 4}, {1, 0, 0});
    ASSERT_EQ(calls.size(), 1u) << "open calls it";
    EXPECT_EQ(value(1), 0);
    const size_t atOpen = calls.size();
    h.frames(3);
    EXPECT_EQ(calls.size(), atOpen) << "no change, no call";
    press(kRight);
    // The press covers two frames, yet one call is added: the change the callback itself makes to
    // selector 1 does not bring a second call.
    ASSERT_EQ(calls.size(), atOpen + 1);
    EXPECT_EQ(value(0), 3);
    EXPECT_EQ(value(1), 1) << "the owner tied selector 1 to selector 0";
    // Both selectors change on one frame (selector 0 by the press, 1 by the tie): one call.
    press(kRight);
    EXPECT_EQ(calls.size(), atOpen + 2);
    EXPECT_EQ(value(1), 2);
    // Calls are recorded in frame order, so comparing neighbours is enough to show that no frame
    // made two.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_NE(calls[i], calls[i - 1]);
}

} // namespace
} // namespace minnade_select_dialogs_test
