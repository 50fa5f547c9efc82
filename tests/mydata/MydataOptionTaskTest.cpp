// The option screen (menu screen 7) driven headless through the menu sequencer with its own
// layout: the tab strip, row editing and the popups in order (messages, sounds, what each
// answer does), the profile bits each tab reads and writes, the feedback request, the stepping
// of values (wrap on a fresh press, stop while held, both held, OK), a tab that refuses every
// value, and the controller picture leaving from where its entrance stood.

#include "mydata/MydataOptionTask.h"
#include "mydata/MydataOption_KeyConfigTab.h"
#include "mydata/MydataOption_KihonSettingTab.h"
#include "mydata/MydataOption_Popup.h"
#include "mydata/Text/TextManagerOption.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastMessage.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupLayer.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/MenuHarness.h"
#include "support/MenuLayoutJson.h"
#include "support/PictureTexts.h"

#include <gtest/gtest.h>

#include "MydataTestServices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace mydata_option_task_test {
namespace {

using MydataOptionTab::MydataOption_KeyConfigTab;
using MydataOptionTab::MydataOption_KihonSettingTab;

constexpr uint32_t kDecide = OutgameTask::kButtonDecide, kBack = OutgameTask::kButtonBack,
                   kReset = OutgameTask::kButtonKey2, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int32_t kScreenOptions = 7;
constexpr uint32_t kOptionBits = 0xFu << 9;
constexpr int kPopupNone = MydataOptionTask::kPopupNone;

class OptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&playerTable, 0, sizeof playerTable);
        playerSaveReset(&playerTable.entries[0].game);
        input = Input::InputPf::create();
        harness = std::make_unique<MenuHarness>(SceneId::MainMenu, SceneId::Title);
    }
    void TearDown() override
    {
        harness.reset();
        Input::InputPf::destroy();
        std::memset(&playerTable, 0, sizeof playerTable);
    }
    MenuHarness& h() const { return *harness; }
    uint32_t& word() const { return playerTable.entries[0].game.profileFlags; }

    void start()
    {
        seq = mydataStartFromMainMenu(h(), kScreenOptions);
        ASSERT_NE(screen(), nullptr);
        ASSERT_TRUE(settle());
    }
    MydataOptionTask* screen() const { return mydataScreenOf<MydataOptionTask>(seq); }
    bool settle() { return mydataSettle<MydataOptionTask>(h(), seq); }
    void press(uint32_t button) { mydataPulsePress(h(), button); }
    void pressAndSettle(uint32_t button)
    {
        press(button);
        ASSERT_TRUE(settle());
    }
    // Move the cursor down to a row of the editing tab.
    void cursorTo(int32_t position)
    {
        while (screen()->cursor < position) pressAndSettle(kDown);
    }
    int sounds(int32_t id) const { return int(std::count(h().sounds.begin(), h().sounds.end(), id)); }
    MydataRowTab* tab() const { return screen()->currentRowTab(); }
    int32_t popupKind() const { return screen()->popupOpen ? screen()->popup->kind : -1; }
    int32_t shownMessage(uint8_t which) const
    {
        FlitmarkCastMessage* m = screen()->textManager->message(which);
        return m && m->manager() && m->manager()->visible ? m->column : -1;
    }
    // Decide on the focused popup button and wait until the popup has closed and the next
    // one, if any, has opened.
    void answer(int32_t button)
    {
        MydataOptionTask* s = screen();
        if (s->cursor != button) {
            press(button == MydataRowPopup::kButtonConfirm ? kRight : kLeft);
            ASSERT_TRUE(settle());
        }
        ASSERT_EQ(s->cursor, button);
        pressAndSettle(kDecide);
        ASSERT_TRUE(h().runUntil([&] { return !s->popup->closing; }, 600));
        ASSERT_TRUE(settle());
    }

    Input::InputPf* input = nullptr;
    std::unique_ptr<MenuHarness> harness;
    MainMenuSeq* seq = nullptr;
};

// The tab strip: left from the basic settings reaches the key layout and right comes back;
// while the switch's press runs, or while the rows are edited, left and right change no tab;
// each switch after the opening plays one 75.
TEST_F(OptionTest, TabStripSwitchesOnlyWhenFree)
{
    start();
    const int cursor0 = sounds(75);
    press(kLeft);
    EXPECT_EQ(screen()->currentTab, 1);
    press(kRight);  // the switch's press is still running
    EXPECT_EQ(screen()->currentTab, 1);
    ASSERT_TRUE(settle());
    pressAndSettle(kRight);
    EXPECT_EQ(screen()->currentTab, 0);
    EXPECT_EQ(sounds(75), cursor0 + 2);

    pressAndSettle(kDown);  // into the rows (75 as well)
    EXPECT_EQ(screen()->tabSelectMode, 0);
    EXPECT_EQ(sounds(75), cursor0 + 3);
    pressAndSettle(kLeft);  // steps the value instead
    EXPECT_EQ(screen()->currentTab, 0);
    EXPECT_EQ(tab()->rows[0].value, 1);

    // While a popup is open the strip and the reset button do nothing either.
    pressAndSettle(kBack);
    ASSERT_EQ(popupKind(), MydataRowScreen::kPopupDiscard);
    pressAndSettle(kReset);
    EXPECT_EQ(popupKind(), MydataRowScreen::kPopupDiscard);
    answer(MydataRowPopup::kButtonConfirm);
    EXPECT_EQ(screen()->currentTab, 0);

    // The reset button does nothing on the tab strip.
    EXPECT_EQ(screen()->tabSelectMode, 1);
    pressAndSettle(kReset);
    EXPECT_EQ(screen()->popupOpen, 0);
    EXPECT_EQ(screen()->pendingPopup, kPopupNone);
    EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
}

// The popups in the order a person meets them: each with its message, its window and what
// its answer does.
TEST_F(OptionTest, PopupsOpenWithTheirMessagesAndAnswers)
{
    start();
    pressAndSettle(kDecide);
    EXPECT_EQ(sounds(72), 1);

    // OK without a change: message 126, the rows stay in editing.
    cursorTo(4);
    pressAndSettle(kDecide);
    EXPECT_EQ(popupKind(), MydataRowScreen::kPopupNoChange);
    EXPECT_EQ(shownMessage(0), 126);
    EXPECT_EQ(screen()->cursor, MydataRowPopup::kButtonOk);
    answer(MydataRowPopup::kButtonOk);
    EXPECT_EQ(screen()->popupOpen, 0);
    EXPECT_EQ(screen()->tabSelectMode, 0);
    EXPECT_EQ(screen()->cursor, 4);

    // A change, then back: message 124. Declining keeps the change shown.
    while (screen()->cursor > 0) pressAndSettle(kUp);
    press(kRight);
    EXPECT_EQ(tab()->rows[0].value, 1);
    EXPECT_EQ(screen()->rowsChanged, 1);
    ASSERT_TRUE(settle());
    pressAndSettle(kBack);
    EXPECT_EQ(popupKind(), MydataRowScreen::kPopupDiscard);
    EXPECT_EQ(shownMessage(0), 124);
    answer(MydataRowPopup::kButtonDecline);
    EXPECT_EQ(screen()->tabSelectMode, 0);
    EXPECT_EQ(tab()->rows[0].value, 1);

    // Up off the first row asks the same; confirming drops the change and reloads the rows.
    const int back0 = sounds(73);
    pressAndSettle(kUp);
    EXPECT_EQ(popupKind(), MydataRowScreen::kPopupDiscard);
    answer(MydataRowPopup::kButtonConfirm);
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen()->tabSelectMode, 1);
    EXPECT_EQ(tab()->rows[0].value, 0);
    EXPECT_EQ(word() & kOptionBits, kOptionBits);
    EXPECT_GE(sounds(73), back0 + 1);

    // The reset question while editing: declining changes nothing, confirming restores the
    // defaults and saves them.
    word() &= ~(1u << 10);
    pressAndSettle(kLeft);  // showing a tab reads the word again
    pressAndSettle(kRight);
    pressAndSettle(kDecide);
    EXPECT_EQ(tab()->rows[1].value, 1);
    pressAndSettle(kReset);
    EXPECT_EQ(popupKind(), MydataRowScreen::kPopupReset);
    EXPECT_EQ(shownMessage(0), 151);
    answer(MydataRowPopup::kButtonDecline);
    EXPECT_EQ(word() & (1u << 10), 0u);
    pressAndSettle(kReset);
    answer(MydataRowPopup::kButtonConfirm);
    EXPECT_EQ(popupKind(), MydataRowScreen::kPopupSaving);
    EXPECT_EQ(shownMessage(1), 125);
    EXPECT_EQ(word() & kOptionBits, kOptionBits);
    // This cabinet has no local player: there was nothing to store, and the notice says so.
    ASSERT_TRUE(h().runUntil([&] { return popupKind() == MydataRowScreen::kPopupNothingToSave; }, 900));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shownMessage(0), 174);
    answer(MydataRowPopup::kButtonOk);
    ASSERT_TRUE(h().runUntil([&] { return screen()->tabSelectMode == 1; }, 60));
    EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
}

// The saving window: it commits when it opens, stays at least 31 frames though the writer is
// done at once, ignores decide and back, then its notice follows; back on the tab strip
// leaves the screen once its out has ended, with one 73.
TEST_F(OptionTest, SavingWindowWaitsAndIgnoresButtons)
{
    start();
    pressAndSettle(kDown);
    pressAndSettle(kDown);  // row 1: the drop guide
    press(kRight);
    ASSERT_TRUE(settle());
    cursorTo(4);
    const uint32_t opened = h().frameCount();
    press(kDecide);
    ASSERT_TRUE(h().runUntil([&] { return popupKind() == MydataRowScreen::kPopupSaving; }, 60));
    EXPECT_EQ(word() & (1u << 10), 0u) << "committed when the window opens";
    for (uint32_t b : {kDecide, kBack}) {
        press(b);
        EXPECT_EQ(popupKind(), MydataRowScreen::kPopupSaving);
        EXPECT_EQ(screen()->popup->closing, 0);
    }
    ASSERT_TRUE(h().runUntil([&] { return screen()->popup->closing != 0; }, 900));
    EXPECT_GE(h().frameCount() - opened, uint32_t(MydataRowPopup::kSavingMinFrames));
    // No local player here: the notice after the window is that there was nothing to save.
    ASSERT_TRUE(h().runUntil([&] { return popupKind() == MydataRowScreen::kPopupNothingToSave; }, 900));
    ASSERT_TRUE(settle());
    answer(MydataRowPopup::kButtonOk);
    ASSERT_TRUE(h().runUntil([&] { return screen()->tabSelectMode == 1; }, 60));
    EXPECT_EQ(tab()->rows[1].value, 1) << "the rows reload the saved word";

    const int back0 = sounds(73);
    press(kBack);
    ASSERT_TRUE(h().runUntil([&] { return seq->topId() != kScreenOptions; }, 600));
    EXPECT_EQ(seq->topId(), MainMenuSeq::kScreenMainMenu) << "one step back: the screen below";
    EXPECT_EQ(sounds(73), back0 + 1);
}

// The profile bits: what each tab shows of a stored word and what a commit writes back.
TEST_F(OptionTest, TabsReadAndWriteTheProfileBits)
{
    struct Case {
        const char* what;
        uint32_t stored;
        int32_t options[4];  // row values to commit (0 on, 1 off)
        int32_t layoutValue;
        uint32_t shownOptions[4];
        int32_t shownLayout;
        uint32_t expected;
    } cases[] = {
        {"fresh profile, nothing changed", kOptionBits, {0, 0, 0, 0}, 9, {0, 0, 0, 0}, 9, kOptionBits},
        {"option 0 off", kOptionBits | 5, {1, 0, 0, 0}, 9, {0, 0, 0, 0}, 9, (kOptionBits & ~(1u << 9)) | 5},
        {"option 1 off", kOptionBits, {0, 1, 0, 0}, 9, {0, 0, 0, 0}, 9, kOptionBits & ~(1u << 10)},
        {"option 2 off", kOptionBits, {0, 0, 1, 0}, 9, {0, 0, 0, 0}, 9, kOptionBits & ~(1u << 11)},
        {"option 3 off", kOptionBits, {0, 0, 0, 1}, 9, {0, 0, 0, 0}, 9, kOptionBits & ~(1u << 12)},
        {"all on from all off", 0x1FFu, {0, 0, 0, 0}, 9, {1, 1, 1, 1}, 9, 0x1FFu | kOptionBits},
        {"layout 8 keeps bits 0-12", 0x1ABCu, {0, 1, 0, 0}, 17, {0, 1, 0, 0}, 9, 0x1ABCu | (8u << 13)},
        {"layout 0 over a stored 0", 0x1E07u, {0, 0, 0, 0}, 9, {0, 0, 0, 0}, 9, 0x1E07u},
        {"stored 31 shows layout 0", kOptionBits | (31u << 13), {0, 0, 0, 0}, 9, {0, 0, 0, 0}, 9, kOptionBits},
        {"stored 3 to 5", kOptionBits | (3u << 13), {0, 0, 0, 0}, 14, {0, 0, 0, 0}, 12, kOptionBits | (5u << 13)},
    };
    start();
    MydataOption_KihonSettingTab* kihon = screen()->kihonTab();
    MydataOption_KeyConfigTab* keys = screen()->keyConfigTab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        word() = c.stored;
        kihon->reloadValues();
        keys->reloadValues();
        for (int n = 0; n < 4; ++n) EXPECT_EQ(kihon->rows[n].value, int32_t(c.shownOptions[n])) << n;
        EXPECT_EQ(keys->rows[0].value, c.shownLayout);
        EXPECT_EQ(word(), c.stored) << "loading writes nothing";
        for (int n = 0; n < 4; ++n) kihon->rows[n].value = c.options[n];
        keys->rows[0].value = c.layoutValue;
        kihon->commitValues();
        keys->commitValues();
        EXPECT_EQ(word(), c.expected);
    }
}

// The feedback request follows option 0 turning on: on, off, on sends two; off sends none.
TEST_F(OptionTest, TurningOptionZeroOnAsksForFeedback)
{
    word() &= ~(1u << 9);
    start();
    const uint32_t before = input->feedbackRequests();
    pressAndSettle(kDecide);
    for (int i = 0; i < 3; ++i) {
        press(kRight);
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(input->feedbackRequests() - before, 2u);
    press(kRight);  // off again
    ASSERT_TRUE(settle());
    EXPECT_EQ(input->feedbackRequests() - before, 2u);
}

// Stepping on both tabs: a fresh press wraps; a held press stops at the end until both are
// released (the blocked step marks the rows changed without a sound); both held change
// nothing; left and right on OK change nothing.
TEST_F(OptionTest, SteppingWrapsStopsAndIgnores)
{
    struct Step {
        uint32_t held;
        uint32_t pulse;
    };
    struct Case {
        const char* what;
        int32_t tab;
        int32_t cursor;
        int32_t start;
        std::vector<Step> steps;
        int32_t expected;
        int sounds;
        bool changed;
    } cases[] = {
        {"fresh right at max wraps", 0, 0, 1, {{kRight, kRight}, {0, 0}}, 0, 1, true},
        {"fresh left at min wraps", 0, 2, 0, {{kLeft, kLeft}, {0, 0}}, 1, 1, true},
        {"key layout wraps 17 to 9", 1, 0, 17, {{kRight, kRight}, {0, 0}}, 9, 1, true},
        {"key layout wraps 9 to 17", 1, 0, 9, {{kLeft, kLeft}, {0, 0}}, 17, 1, true},
        {"held right stops at 17", 1, 0, 15, {{kRight, kRight}, {kRight, kRight}, {kRight, kRight}, {kRight, kRight}}, 17, 2,
         true},
        {"held stop until both released", 1, 0, 16,
         {{kRight, kRight}, {kRight, kRight}, {kLeft, kLeft}, {0, 0}, {kLeft, kLeft}}, 16, 2, true},
        {"blocked held step is silent", 0, 3, 0, {{kRight, kRight}, {kRight, kRight}, {kRight, kRight}}, 1, 1, true},
        {"both held", 1, 0, 12, {{kRight | kLeft, kRight | kLeft}, {kRight | kLeft, kRight}}, 12, 0, false},
        {"right on OK", 0, 4, 0, {{kRight, kRight}, {0, 0}}, 0, 0, false},
        {"left on OK", 1, 1, 13, {{kLeft, kLeft}, {0, 0}}, 13, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start();
        if (c.tab == 1) pressAndSettle(kLeft);
        pressAndSettle(kDecide);
        cursorTo(c.cursor);
        MydataRowTab* t = tab();
        const int32_t row = std::min(c.cursor, t->rowCount - 1);
        t->rows[row].value = c.start;
        const int before = sounds(75);
        for (const Step& s : c.steps) {
            h().release(0, kRight | kLeft);
            h().hold(0, s.held);
            if (s.pulse) h().pulse(0, s.pulse);
            h().frame();
        }
        EXPECT_EQ(t->rows[row].value, c.expected);
        EXPECT_EQ(sounds(75) - before, c.sounds);
        EXPECT_EQ(screen()->rowsChanged != 0, c.changed);
    }
}

// A held step that the end of the range blocks still marks the rows changed (so back asks
// the discard question) but plays no sound.
TEST_F(OptionTest, BlockedHeldStepMarksTheRowsChanged)
{
    start();
    pressAndSettle(kLeft);
    pressAndSettle(kDecide);
    tab()->rows[0].value = 16;
    h().hold(0, kRight);
    h().pulse(0, kRight);
    h().frame();
    ASSERT_EQ(tab()->rows[0].value, 17);
    screen()->rowsChanged = 0;
    const int before = sounds(75);
    h().pulse(0, kRight);
    h().frame();
    EXPECT_EQ(tab()->rows[0].value, 17);
    EXPECT_EQ(screen()->stepStopped, 1);
    EXPECT_EQ(screen()->rowsChanged, 1);
    EXPECT_EQ(sounds(75), before);
    h().release(0, kRight);
    h().frame();
    pressAndSettle(kBack);
    EXPECT_EQ(popupKind(), MydataRowScreen::kPopupDiscard);
}

// While the press of a tab switch runs, left and right change no value.
TEST_F(OptionTest, NoStepWhileAPressIsPending)
{
    start();
    pressAndSettle(kDecide);
    screen()->requestLayerPress(screen()->mainPlayer(), "setteing_panel", MydataRowScreen::kPressTabSwitch);
    h().hold(0, kRight);
    h().pulse(0, kRight);
    h().frame();
    EXPECT_EQ(tab()->rows[0].value, 0);
    EXPECT_EQ(screen()->rowsChanged, 0);
}

// A tab that refuses every value keeps its own and the step ends.
TEST_F(OptionTest, ARowRefusingEveryValueDoesNotHang)
{
    struct Refusing : MydataOptionTab::MydataOption_TabBase {
        using MydataOption_TabBase::MydataOption_TabBase;
        bool acceptValue(int32_t, int32_t) override { return false; }
    };
    start();
    Refusing refusing(screen(), &MydataOption_KeyConfigTab::kSpec);
    refusing.rows[0].value = 12;
    for (bool wrap : {true, false}) {
        screen()->wrapAllowed = wrap;
        EXPECT_EQ(refusing.stepValue(0, true), 12);
        EXPECT_EQ(refusing.stepValue(0, false), 12);
    }
}

// Leaving the key-layout tab in the middle of the controller's entrance: "out" starts at the
// mirrored frame. After the entrance it starts at 0.
TEST_F(OptionTest, ControllerPictureLeavesFromTheMirroredFrame)
{
    start();
    press(kLeft);
    Flitmark::LayerHandle control = popupFindLayer(screen()->mainPlayer(), "control");
    ASSERT_TRUE(control);
    ASSERT_TRUE(h().runUntil([&] { return popupIsCurrent(control, "in") && control->frame() >= 6.0f; }, 60));
    const float f = control->frame(), inEnd = control->endFrame();
    ASSERT_LT(f, inEnd);
    screen()->currentPage->close();
    ASSERT_TRUE(popupIsCurrent(control, "out"));
    EXPECT_FLOAT_EQ(control->frame(), control->endFrame() * (1.0f - f / inEnd));

    screen()->currentPage->open(1);
    ASSERT_TRUE(h().runUntil([&] { return screen()->keyConfigTab()->previewStep == 4; }, 120));
    screen()->currentPage->close();
    EXPECT_FLOAT_EQ(control->frame(), 0.0f);
}

// The layout animation follows the row: each value plays its own, anything else "normalA".
TEST_F(OptionTest, ControllerPictureShowsTheChosenLayout)
{
    const struct {
        int32_t value;
        const char* animation;
    } cases[] = {{9, "normalA"}, {10, "normalB"}, {13, "tableA"}, {16, "expertB"}, {17, "katate"}, {8, "normalA"},
                 {18, "normalA"}};
    for (const auto& c : cases) EXPECT_STREQ(MydataOption_KeyConfigTab::layoutAnimation(c.value), c.animation) << c.value;

    word() = kOptionBits | (4u << 13);
    start();
    pressAndSettle(kLeft);
    Flitmark::LayerHandle control = popupFindLayer(screen()->mainPlayer(), "control");
    ASSERT_TRUE(h().runUntil([&] { return screen()->keyConfigTab()->previewStep == 4; }, 120));
    h().frame();
    EXPECT_TRUE(popupIsCurrent(control, "tableA"));
    pressAndSettle(kDecide);
    press(kRight);
    h().frames(2);
    EXPECT_TRUE(popupIsCurrent(control, "tableB"));
    EXPECT_TRUE(h().misses.empty()) << *h().misses.begin();
}

// The focused row shows its value between the two arrow layers; its picture says the same
// as the plain one and draws no arrows of its own (they stood twice: "< < OFF > >").
TEST(OptionValuePictures, FocusedValuesSayTheirValueWithoutArrows)
{
    const std::string pack = assetSourceFolder(__FILE__) + "mydata/option/option.narc/01-option.packed.texpack/";
    struct Sheet {
        const char* file;
        int count;
        int focusedFirst, plainFirst, values;  // pattern ranges, by the row kind's rule
    };
    const Sheet sheets[] = {{"short_values.dds.svg", 4, 2, 0, 2}, {"long_values.dds.svg", 18, 0, 9, 9}};
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.file);
        const std::vector<std::string> texts = pictureTexts(pack + sheet.file);
        ASSERT_EQ(int(texts.size()), sheet.count);
        for (const std::string& text : texts) {
            EXPECT_EQ(text.find("&lt;"), std::string::npos) << text;
            EXPECT_EQ(text.find("&gt;"), std::string::npos) << text;
        }
        for (int v = 0; v < sheet.values; ++v)
            EXPECT_EQ(texts[size_t(sheet.focusedFirst + v)], texts[size_t(sheet.plainFirst + v)]) << v;
    }
}

} // namespace
} // namespace mydata_option_task_test
