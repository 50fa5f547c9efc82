// The room making screen in the menu sequence, frame by frame, with the kit's matching object
// in place of the network's: the first visit's defaults, the options popup's wraps, panel and
// focus moves, rule values at the ends of their chains, the record of a made room, the club
// search it starts, the bounded waits, the room key entry, the memory of the last visit and
// the pointer hit areas.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "graphic/ResFontBase.h"
#include "graphic/TextWriter.h"
#include "lobby/InternetMenuPopupConfirmRoomMaking.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetRoomMakingInfoPopup.h"
#include "lobby/InternetRoomMakingTask.h"
#include "lobby/KitMatchingFace.h"
#include "menu/InternetKeyboard.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupController.h"
#include "menu/PopupLayer.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/RoomRuleTable.h"
#include "ranking/OnlineScreenRoutines.h"
#include "menu/internet_keyboard_ctrl.h"
#include "runtime/PlayerTable.h"
#include "menu/ButtonGuide.h"
#include "menu/PopupFactory.h"
#include "support/CastRect.h"
#include "support/WaitingLogoPlace.h"
#include "support/FontArchiveFixture.h"
#include "support/MenuHarness.h"
#include "support/TempAssetRoot.h"

namespace internet_room_making_task_test {
namespace {

using Screen = InternetRoomMakingTask;

// Each button is one bit, the form in which the harness's press() and the fixture's step() take
// it.
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
constexpr int32_t kSeCursor = 75;
constexpr int32_t kRoomMaking = 16;

// A keyboard request answered at once with a fixed text, accepted or not.
class AnsweringController : public internet_keyboard_ctrl {
public:
    // The accept flag is kept apart from the text, so a test can have a text accepted by the
    // dialog and still turned down by the screen's own check.
    AnsweringController(const char16_t* answer, bool accept) : text(answer), accept(accept) {}
    bool poll() override
    {
        done = 1;
        accepted = accept ? 1 : 0;
        return true;
    }
    int32_t getText(char16_t* buffer, int32_t length) override
    {
        // Stops at the terminator or at length, whichever comes first. No terminator is written,
        // so the returned count is what tells the caller where the text ends.
        int32_t n = 0;
        for (; n < length && text[n]; ++n) buffer[n] = text[n];
        return n;
    }
    std::u16string text;
    bool accept;
};

class RoomMakingTest : public ::testing::Test {
protected:
    // The screen reads and writes globals that outlive a test, so each one the tests depend on
    // gets a known value here before the sequence exists.
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
        // Character picture 5, background 6, frame 7.
        playerTable.entries[0].game.profileFlags2 = (5u << 7) | (6u << 15) | (7u << 23);
        fadeLevel = 0.0f;
        // The club's family number is one higher than the screen's: 1 here gives block->family 0
        // (classic), and 2 gives 1 (Blaze).
        clubRuleFamily = 1;
        roomSettingsSaved = false;
        // The fill is neither zero nor a value the tests expect, so a byte the screen wrote as 0
        // can be told from one it did not touch. The refused key test relies on finding 0xEE still
        // in place.
        std::memset(&createdRoomRecord, 0xEE, sizeof createdRoomRecord);
        face = std::make_unique<lobby_test::KitMatchingFace>();
        // A finite script lets a search end by itself within a few frames. Tests of the time
        // limits put kForever here instead.
        face->kit.script.frames = 20;
        // The kit is advanced from the harness's own hook, so the matching object moves on only
        // while a test runs frames.
        h.afterTasks = [this] { face->kit.update(); };
    }
    void TearDown() override
    {
        fadeLevel = 0.0f;
        roomSettingsSaved = false;
    }

    // Gives null before open() and whenever another screen is current, which lets the wait loops
    // poll it during a screen change.
    Screen* screen() const { return seq ? dynamic_cast<Screen*>(seq->currentScreen()) : nullptr; }
    InternetRoomMakingInfoPopup* options() const
    {
        // An unchecked cast: call this only while the room making screen is current, as after
        // open().
        return static_cast<InternetRoomMakingInfoPopup*>(screen()->popups[Screen::kPopupOptions]);
    }
    void open()
    {
        // The screen is reached through the main menu's sequence. Putting the menu's state
        // straight to leave skips its own input, and the requested screen then takes its place
        // within 20 frames.
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h.adopt(seq);
        h.frames(2);
        seq->requestScreen(kRoomMaking);
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 20));
    }
    void untilOptions()
    {
        // Being open is not enough: input must be on, and the popup active and at rest, so that
        // the next press falls on a popup ready for it. A failed ASSERT in these helpers ends the
        // helper, not the calling test.
        ASSERT_TRUE(h.runUntil(
            [&] {
                Screen* s = screen();
                return s && s->openIndex == Screen::kPopupOptions && s->inputEnabled && options()->active &&
                       !options()->animating;
            },
            600));
    }
    void untilEditing()
    {
        // Editing counts as reached when no popup is open and no earlier press is still being
        // worked off, so the next press goes to the panels.
        ASSERT_TRUE(h.runUntil(
            [&] {
                Screen* s = screen();
                return s && s->makingState == Screen::kEditing && s->openIndex < 0 && s->inputEnabled &&
                       !s->pressPending;
            },
            600));
    }
    void untilPopup(int32_t index, int limit = 600)
    {
        // The limit is a frame count. A caller that has already run most of a timed wait can pass
        // a smaller one.
        ASSERT_TRUE(h.runUntil(
            [&] {
                Screen* s = screen();
                return s && s->openIndex == index && s->popupEntered && !s->currentPopup()->animating;
            },
            limit));
    }
    // Through the options popup, the options left as they are.
    void openEditing()
    {
        open();
        untilOptions();
        // Two presses are needed: the first moves the focus from the first option to OK, the
        // second decides OK. The wait between them lets the popup finish its animation.
        h.press(kDecide);
        untilOptionsAnimationDone();
        h.press(kDecide);
        untilEditing();
    }
    void untilOptionsAnimationDone()
    {
        ASSERT_TRUE(h.runUntil([&] { return !options()->animating; }, 60));
    }
    // Presses and lets the screen settle between them.
    void step(uint32_t bits)
    {
        // screen() is used unchecked while waiting, so a press that leaves the screen has to go
        // through h.press instead. With no popup open, the end of the pending press is enough.
        h.press(bits);
        ASSERT_TRUE(h.runUntil(
            [&] {
                PopupController* p = screen()->currentPopup();
                return !screen()->pressPending && (!p || !p->animating);
            },
            120));
    }
    const uint8_t* rule() const { return createdRoomRecord.bytes + RoomRecord::kRuleRecordOffset; }
    // Joins two bytes with the low one first: bytes 60 and 0 give 60, bytes 0 and 1 give 256.
    int word(int offset) const { return rule()[offset] | rule()[offset + 1] << 8; }
    // The page (0 play, 2 game) and button of the row editing a rule, for the current family.
    void findRule(int32_t ruleId, int32_t* panel, int32_t* button) const
    {
        const int32_t family = screen()->block->family;
        // Rule rows of kind 2 are on panel 0 and those of kind 3 on panel 2. Panels 1 and 3 hold
        // the player and room tag choices, so they have no rule to find.
        for (int32_t kind : {2, 3})
            for (int32_t n = 0; n < 5; ++n) {
                // A negative row means the page has no button at that place. Five places are
                // tried, which covers the longest page the tests meet, the Blaze game page.
                const int32_t row = roomRuleFindPageRow(family, kind, n);
                if (row >= 0 && roomRuleTable[roomRuleRows[row].entry].id == ruleId) {
                    *panel = kind == 2 ? 0 : 2;
                    *button = n;
                    return;
                }
            }
        FAIL() << "no row edits rule " << ruleId;
    }
    // Focus a rule's button by the panel selector and the cursor.
    void focusRule(int32_t ruleId)
    {
        // Needs a rule that has a button in the current family. If its panel is not the current
        // one, the focus must be on the selector, because Right on a rule button changes the value
        // instead of the panel. Down passes OK and the selector and comes round again, so the
        // button is reached from any start.
        int32_t panel = -1, button = -1;
        findRule(ruleId, &panel, &button);
        while (screen()->panel != panel) step(kRight);
        while (screen()->cursors[panel] != button) step(kDown);
    }
    RoomRuleItem& itemOf(int32_t ruleId) const
    {
        // Rows are matched by rule id, not by entry number. Rule 3's row changes from entry 3 to
        // entry 12 when its value goes from text to numbers, and the id finds it in both. The
        // reference points into the screen's block and is good only while that screen exists.
        for (int32_t row = 0; row < roomRuleRowCount; ++row)
            if (roomRuleTable[roomRuleRows[row].entry].id == ruleId) return screen()->block->items[row];
        // A reference has to be returned, so an id without a row gives row 0; entryOf gives -1 in
        // that case.
        return screen()->block->items[0];
    }
    int32_t entryOf(int32_t ruleId) const
    {
        for (int32_t row = 0; row < roomRuleRowCount; ++row)
            if (roomRuleTable[roomRuleRows[row].entry].id == ruleId) return roomRuleRows[row].entry;
        return -1;
    }
    // From the panel selector: up to OK and decide.
    void pressOk()
    {
        Screen* s = screen();
        // Back on a button returns to the selector, but Back on the selector opens the leave
        // question, so the loop has to stop at -1. It also stops when the focus is already on OK.
        for (int i = 0; i < 2 && s->cursors[s->panel] != -1 && s->cursors[s->panel] != s->buttonCount; ++i) step(kBack);
        // The focus runs in a ring from -1 (selector) through the buttons to buttonCount (OK), so
        // one step up from the selector lands on OK.
        if (s->cursors[s->panel] == -1) step(kUp);
        ASSERT_EQ(s->cursors[s->panel], s->buttonCount);
        // A plain press, since deciding OK starts the making of the room and the caller chooses
        // which state to wait for.
        h.press(kDecide);
    }

    MenuHarness h;
    // Made by open() and handed to the harness. The tests keep this pointer for access and do not
    // delete it.
    MainMenuSeq* seq = nullptr;
    std::unique_ptr<lobby_test::KitMatchingFace> face;
};

TEST_F(RoomMakingTest, FirstVisitStartsOnDefaultsWithTheOptionsPopup)
{
    open();
    untilOptions();
    Screen* s = screen();
    // The player count is held as an index, two less than the number of players: 0 is two players,
    // 1 is three and 2 is four.
    EXPECT_EQ(s->block->people, 2) << "four players";
    EXPECT_EQ(s->chosen[Screen::kPanelPeople], 2);
    EXPECT_EQ(s->block->roomTag, 0);
    EXPECT_EQ(s->block->family, 0);
    EXPECT_EQ(options()->options[0].value, 1) << "no key";
    EXPECT_EQ(options()->options[1].value, 2) << "no latency filter";
    EXPECT_EQ(s->panel, 0);
    EXPECT_EQ(s->cursors[0], -1) << "the panel selector";
    // Classic defaults: points 2, garbage rate 70, erase count 4, margin time and start
    // level on their text entries.
    EXPECT_EQ(itemOf(0).value, 2);
    EXPECT_EQ(itemOf(5).value, 70);
    EXPECT_EQ(itemOf(6).value, 4);
    // Rules 3 and 4 start on entries that show a word. A step to the right moves their rows on to
    // the number entries 12 and 13.
    EXPECT_EQ(entryOf(3), 3);
    EXPECT_EQ(entryOf(4), 4);
    // With four buttons the valid cursors are -1 for the selector, 0 to 3 for the buttons and 4
    // for OK.
    EXPECT_EQ(s->buttonCount, 4);
    EXPECT_EQ(s->infoRowCount, 7);
}

TEST_F(RoomMakingTest, OptionsWrapAndOkChangesNothing)
{
    open();
    untilOptions();
    // The first option has the two values 0 and 1, so a step right from 1 goes round to 0.
    step(kRight);
    EXPECT_EQ(options()->options[0].value, 0) << "1 wraps to 0: key required";
    step(kDown);
    step(kLeft);
    EXPECT_EQ(options()->options[1].value, 5) << "2 wraps to 5";
    step(kDown);
    ASSERT_EQ(screen()->cursor, InternetRoomMakingInfoPopup::kOkItem);
    // The moves before this have played the same sound, so the test compares with a count taken
    // here and not with a fixed number.
    const int before = h.soundCount(kSeCursor);
    h.press(kRight);
    h.press(kLeft);
    EXPECT_EQ(options()->options[0].value, 0);
    EXPECT_EQ(options()->options[1].value, 5);
    EXPECT_EQ(h.soundCount(kSeCursor), before + 2) << "the sound plays on OK all the same";
    h.press(kDecide);
    untilEditing();
    EXPECT_EQ(screen()->block->keyRequired, 1);
    // The block holds the popup's latency value less one: 5 in the popup becomes 4 here. The key
    // option is turned round instead, 0 becoming 1.
    EXPECT_EQ(screen()->block->latencyFilter, 4);
}

TEST_F(RoomMakingTest, DecideOnAnOptionMovesToOkWithoutChangingIt)
{
    open();
    untilOptions();
    h.press(kDecide);
    EXPECT_EQ(screen()->cursor, InternetRoomMakingInfoPopup::kOkItem);
    EXPECT_EQ(options()->options[0].value, 1);
}

TEST_F(RoomMakingTest, SelectorAndFocusMovesWrap)
{
    openEditing();
    Screen* s = screen();
    step(kUp);
    EXPECT_EQ(s->cursors[0], s->buttonCount) << "up from the selector is OK";
    step(kDown);
    EXPECT_EQ(s->cursors[0], -1) << "down from OK is the selector";
    step(kLeft);
    // Left and Right change the panel only because the focus is back on the selector at this
    // point.
    EXPECT_EQ(s->panel, 3) << "left from panel 0";
    EXPECT_EQ(s->buttonCount, 5) << "five room tags";
    step(kRight);
    EXPECT_EQ(s->panel, 0) << "right from panel 3";
    step(kDown);
    EXPECT_EQ(s->cursors[0], 0);
    step(kBack);
    EXPECT_EQ(s->cursors[0], -1) << "back on a button only returns to the selector";
    EXPECT_LT(s->openIndex, 0);
    // The same button now does something else: the first Back left the rule button, and this one
    // is pressed on the selector.
    step(kBack);
    EXPECT_EQ(s->openIndex, Screen::kPopupLeave) << "back on the selector asks first";
}

// Each rule button shows one form of its value (one digit, two, three or a word) in both
// families: the panel's fade-in must not bring the other forms up with it.
TEST_F(RoomMakingTest, RuleButtonsShowOneValueFormAfterThePanelFadesIn)
{
    for (const int32_t family : {1, 2}) {
        SCOPED_TRACE(family);
        clubRuleFamily = family;
        // Cleared for each family, so that the second pass starts from first visit defaults and
        // not from settings kept by the first.
        roomSettingsSaved = false;
        openEditing();
        Screen* s = screen();
        // The panel's fade-in has to have run its course, since the check is about what is left
        // visible afterwards.
        h.frames(30);
        ASSERT_EQ(s->panel, 0);
        ASSERT_GT(s->buttonCount, 0);
        for (int32_t i = 0; i < s->buttonCount; ++i) {
            int shown = 0;
            for (const char* form : {"rule0", "rule00", "rule000", "ruletxt"}) {
                // A form that a button's layer does not have gives an empty handle and counts as
                // not shown.
                const Flitmark::CastHandle cast = flitFindCast(s->buttons[i], form);
                // The top byte of the colour is its opacity, so a form counts as visible as soon
                // as that byte is not zero.
                if (cast && (cast->getColor() >> 24) != 0) ++shown;
            }
            EXPECT_EQ(shown, 1) << "button " << i;
        }
        // The killed sequence gets two frames to go before the next family opens its own. seq
        // still holds the old pointer until open() replaces it, so screen() must not be called in
        // between.
        TaskBase::kill(seq);
        h.frames(2);
    }
}

TEST_F(RoomMakingTest, ButtonAndInfoRowCountsFollowTheFamily)
{
    clubRuleFamily = 2;
    openEditing();
    Screen* s = screen();
    EXPECT_EQ(s->block->family, 1);
    EXPECT_EQ(s->infoRowCount, 8);
    // Two steps from panel 0 pass the player panel and stop on the game page, which has one button
    // more than the classic play page.
    step(kRight);
    step(kRight);
    EXPECT_EQ(s->panel, 2);
    EXPECT_EQ(s->buttonCount, 5) << "the Blaze game page";
    // Four steps pass every panel once and end where they began. The button count is set anew on
    // each switch, so it must come back to 5 and not keep another panel's count.
    for (int i = 0; i < 4; ++i) step(kRight);
    EXPECT_EQ(s->panel, 2) << "round the four panels";
    EXPECT_EQ(s->buttonCount, 5);
}

TEST_F(RoomMakingTest, RuleThreeAtItsTopWrapsOnlyOnAFreshPress)
{
    openEditing();
    focusRule(3);
    Screen* s = screen();
    // Step onto the numbers and up to 256.
    step(kRight);
    EXPECT_EQ(entryOf(3), 12);
    EXPECT_EQ(itemOf(3).value, 0);
    for (int i = 0; i < 8; ++i) step(kRight);
    ASSERT_EQ(itemOf(3).value, 256);
    // Held: the base reports the repeat as a move; at the end nothing changes, no sound.
    const int sounds = h.soundCount(kSeCursor);
    // Called directly, with no button newly pressed, this takes the path of a held button. The
    // false return says that nothing changed.
    EXPECT_FALSE(s->changeRuleValue(true));
    EXPECT_EQ(itemOf(3).value, 256);
    EXPECT_EQ(entryOf(3), 12);
    EXPECT_EQ(h.soundCount(kSeCursor), sounds);
    step(kRight);
    EXPECT_EQ(entryOf(3), 3) << "a fresh press wraps to the text entry";
    EXPECT_EQ(itemOf(3).value, 3);
}

// The style icon shows while the style rule is on, and stays through panel switches, a
// rule's step onto its next entry and a wrap; it goes when the rule is turned off.
TEST_F(RoomMakingTest, TheStyleIconFollowsTheStyleRuleThroughPanelsAndRebuilds)
{
    openEditing();
    Screen* s = screen();
    const auto shown = [&] {
        // The layer is looked up at each call and not kept, so the check also holds when the
        // screen has rebuilt its layers. A missing layer counts as not shown.
        Flitmark::LayerHandle icon = popupFindLayer(s->scenePlayer, "style_icon");
        return icon && !icon->isHidden();
    };
    ASSERT_FALSE(shown()) << "off by default";
    focusRule(1);
    // Rule 1 counts downwards: 1 is off and 0 is on, so a step left from the default turns the
    // style on.
    step(kLeft);
    ASSERT_EQ(itemOf(1).value, 0);
    EXPECT_TRUE(shown()) << "turned on";
    // Back to the selector first, or the steps to the right would change the rule's value instead
    // of the panel.
    step(kBack);
    for (int i = 0; i < 4; ++i) {
        step(kRight);
        EXPECT_TRUE(shown()) << "after switching to panel " << s->panel;
    }
    ASSERT_EQ(s->panel, 0);
    focusRule(3);
    step(kRight);
    ASSERT_EQ(entryOf(3), 12);
    EXPECT_TRUE(shown()) << "after a step onto the next entry";
    // The row stands on entry 12 at 0. The first step left returns it to the text entry 3, and the
    // second goes round the chain to entry 12 at its top, 256.
    step(kLeft);
    step(kLeft);
    ASSERT_EQ(entryOf(3), 12);
    ASSERT_EQ(itemOf(3).value, 256) << "wrapped to the far end";
    EXPECT_TRUE(shown()) << "after a wrap";
    step(kBack);
    while (s->panel != 0) step(kRight);
    focusRule(1);
    step(kRight);
    ASSERT_EQ(itemOf(1).value, 1);
    EXPECT_FALSE(shown()) << "turned off";
}

TEST_F(RoomMakingTest, RuleFourTextEntryStepsBothWays)
{
    openEditing();
    focusRule(4);
    // Rule 4's chain is the text entry 4 followed by entry 13 with 1 to 20. Unlike rule 3's
    // numbers, which begin at 0, these are entered at 1 from the left end.
    step(kLeft);
    EXPECT_EQ(entryOf(4), 13);
    EXPECT_EQ(itemOf(4).value, 20) << "left from the text wraps to the top";
    step(kRight);
    EXPECT_EQ(entryOf(4), 4) << "and right from 20 back to the text";
    step(kRight);
    EXPECT_EQ(entryOf(4), 13);
    EXPECT_EQ(itemOf(4).value, 1) << "right from the text steps to the numbers at their minimum";
}

TEST_F(RoomMakingTest, ClassicRoomRecordAndExactlyOneSearch)
{
    open();
    untilOptions();
    step(kDown);
    // From the default 2 the two steps give 4 in the popup, which the block takes as 3.
    step(kRight);
    step(kRight);  // filter choice 3
    step(kDown);
    h.press(kDecide);
    untilEditing();
    step(kRight);  // people
    // From the selector, two steps down go from -1 over 0 to 1, the index for three players.
    step(kDown);
    step(kDown);
    h.press(kDecide);  // 3 players
    // The focus has to leave the choice before Right can move on from panel 1 over 2 to 3.
    step(kBack);
    step(kRight);
    step(kRight);  // room tag
    // Three steps down go from -1 to 2, the third of the five tags.
    step(kDown);
    step(kDown);
    step(kDown);
    h.press(kDecide);  // tag 2
    EXPECT_EQ(screen()->block->people, 1);
    EXPECT_EQ(screen()->block->roomTag, 2);
    pressOk();
    ASSERT_TRUE(h.runUntil([&] { return screen()->makingState == Screen::kWaiting; }, 120));
    EXPECT_EQ(rule()[0], 0);
    EXPECT_EQ(rule()[1], 3);
    EXPECT_EQ(rule()[3], 3);
    EXPECT_EQ(rule()[4], 32);
    EXPECT_EQ(word(0x1a), 60) << "garbage rate 70 as room value";
    EXPECT_EQ(word(0x18), 0);
    // These are the picture numbers SetUp packed into the player's profile. The record puts the
    // frame (7) before the background (6), the other way round from the packed word.
    EXPECT_EQ(rule()[5], 5);
    EXPECT_EQ(rule()[6], 7);
    EXPECT_EQ(rule()[7], 6);
    EXPECT_EQ(rule()[8], 0);
    // Byte 8 says whether a key is set, and the eight after it hold the key. Zeros here mean the
    // screen cleared them, since the record was filled with 0xEE before.
    for (int i = 9; i <= 16; ++i) EXPECT_EQ(rule()[i], 0) << "no key";
    const uint8_t name[8] = {0xBF, 0x30, 0xF3, 0x30, 0xD0, 0x30, 0xED, 0x30};
    EXPECT_EQ(std::memcmp(createdRoomRecord.bytes, name, 8), 0);
    // The byte after the name must have been written too; otherwise the fill value would still be
    // there.
    EXPECT_EQ(createdRoomRecord.bytes[8], 0);
    // The kit notes the calls it gets as short texts and counts them. "rule 1" is the classic
    // search and "rule 2" the Blaze one.
    EXPECT_EQ(face->count("kind 1"), 1);
    EXPECT_EQ(face->count("rule 1"), 1);
    // The scripted search is still running during these frames, so a screen that started one on
    // each waiting frame would raise the count.
    h.frames(10);
    EXPECT_EQ(face->count("rule 1"), 1) << "one search per room";
}

TEST_F(RoomMakingTest, LinkedSearchLeavesForTheClubWait)
{
    clubRuleFamily = 2;
    openEditing();
    // The peer is linked before OK is pressed, so the search that follows ends with a link and not
    // with a failure.
    face->linkPeer();
    pressOk();
    // Asked of the sequence, since screen() gives null once another screen has taken over.
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() == Screen::kScreenClubWait; }, 600));
    EXPECT_EQ(face->count("rule 2"), 1) << "the Blaze search";
    EXPECT_TRUE(roomSettingsSaved);
}

TEST_F(RoomMakingTest, FailedSearchReturnsToEditingWithOkAgain)
{
    openEditing();
    // No peer is linked here, so the search fails when the scripted busy frames have run out.
    pressOk();
    untilEditing();
    EXPECT_EQ(face->count("rule 1"), 1);
    // With this flag back at 0 a later OK is taken up again, and the focus is still on OK, so one
    // press starts the second search.
    EXPECT_EQ(screen()->okPressed, 0);
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return face->count("rule 1") == 2; }, 120)) << "OK works again";
}

TEST_F(RoomMakingTest, WaitingLogoTimesOutToTheNoticeAndEditing)
{
    // A search that does not end by itself leaves the screen's own frame limit as the way out.
    face->kit.script.frames = support::ScriptedBusy::kForever;
    openEditing();
    pressOk();
    untilPopup(Screen::kPopupWaiting);
    // Some waiting frames have already passed while the popup was opening, so the test stops 100
    // frames short of the limit to be surely before it.
    h.frames(Screen::kWaitBoundFrames - 100);
    EXPECT_EQ(screen()->openIndex, Screen::kPopupWaiting) << "still searching";
    untilPopup(Screen::kPopupTimeOutNotice);
    EXPECT_GE(face->count("cancel"), 1) << "the search that ran out is called off";
    h.press(kDecide);
    untilEditing();
    EXPECT_EQ(screen()->okPressed, 0);
}

// While the room is being made the waiting logo turns at its own layout's place, and the
// screen is laid out around it: no picture or text box of the screen (hidden ones and Blaze's
// eight rule rows included) lies under the logo, and the logo stays above the guide bar.
TEST_F(RoomMakingTest, TheWaitingLogoKeepsItsOwnPlaceAndCoversNothingOfTheScreen)
{
    for (const int32_t family : {1, 2}) {
        SCOPED_TRACE(family);
        clubRuleFamily = family;
        // The endless search keeps the logo up for as long as the layout check needs it.
        face->kit.script.frames = support::ScriptedBusy::kForever;
        openEditing();
        pressOk();
        untilPopup(Screen::kPopupWaiting);
        ASSERT_EQ(screen()->makingState, Screen::kWaiting);
        expectWaitingLogoCoversNothing(screen()->popups[Screen::kPopupWaiting], screen(),
                                       screen()->scenePlayer->scene(), seq->buttonGuide());

        // The next family starts from a fresh sequence and an idle matching object.
        face->kit.script.left = 0;
        face->kit.script.frames = 0;
        TaskBase::kill(seq);
        seq = nullptr;
        h.frames(2);
    }
}

TEST_F(RoomMakingTest, BusyMatchingBeforeTheSearchIsWaitedForBoundedly)
{
    openEditing();
    face->kit.script.frames = support::ScriptedBusy::kForever;
    // Matching is made busy before OK is pressed, so the screen stays in the making state, ahead
    // of the search, and its time limit there is put to the test.
    face->kit.script.begin();
    pressOk();
    ASSERT_TRUE(h.runUntil([&] { return screen()->makingState == Screen::kMaking; }, 120));
    h.frames(Screen::kWaitBoundFrames - 100);
    EXPECT_EQ(screen()->makingState, Screen::kMaking) << "still waiting";
    // About 100 frames of the wait are left, so a smaller limit than the default is enough.
    untilPopup(Screen::kPopupTimeOutNotice, 300);
    EXPECT_EQ(face->count("kind 1"), 0) << "no search was started";
    h.press(kDecide);
    untilEditing();
}

TEST_F(RoomMakingTest, BackAndReturnRestoresTheSettings)
{
    openEditing();
    focusRule(0);
    // Points start at 2 and go up by one for each step, so two steps give 4.
    step(kRight);
    step(kRight);
    ASSERT_EQ(itemOf(0).value, 4);
    step(kBack);
    while (screen()->panel != 1) step(kRight);
    // One step down from the selector is choice 0, two players.
    step(kDown);
    h.press(kDecide);  // 2 players
    // The first Back returns from the choice to the selector, the second opens the leave question.
    step(kBack);
    step(kBack);
    untilPopup(Screen::kPopupLeave);
    // The question does not open on yes, so the focus has to be moved before deciding.
    step(kRight);  // yes
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kRoomMaking; }, 300));
    ASSERT_TRUE(roomSettingsSaved);
    seq->requestScreen(kRoomMaking);
    // The screen now current is the one that took over after leaving. It is sent on in the same
    // way as the main menu in open().
    seq->currentScreen()->state = OutgameTask::kStateLeave;
    untilOptions();
    EXPECT_EQ(itemOf(0).value, 4);
    EXPECT_EQ(screen()->block->people, 0);
    EXPECT_EQ(screen()->chosen[Screen::kPanelPeople], 0);
    // Rules, players and tag come back from the saved settings, while the popup's key and latency
    // choices begin at their defaults.
    EXPECT_EQ(options()->options[0].value, 1) << "the options start again";
    EXPECT_EQ(options()->options[1].value, 2);
}

TEST_F(RoomMakingTest, RestoredItemsKeepTheirEntriesRanges)
{
    // A saved block of the classic rows whose items went wild.
    roomRuleSetupRows(0, true);
    std::memset(roomOptionBlock, 0, sizeof roomOptionBlock);
    roomOptionBlock[kRoomOptionRowCountWord] = roomRuleRowCount;
    for (int32_t row = 0; row < roomRuleRowCount; ++row) {
        roomOptionBlock[kRoomOptionKindWords + row] = roomRuleTable[roomRuleRows[row].entry].kind;
        roomOptionBlock[kRoomOptionEntryWords + row] = roomRuleRows[row].entry;
        // Each row takes four words in the order minimum, value, maximum, step.
        roomOptionBlock[4 * row] = -50;          // minimum
        roomOptionBlock[4 * row + 1] = 100000;   // value
        roomOptionBlock[4 * row + 2] = 200000;   // maximum
        roomOptionBlock[4 * row + 3] = 0;        // step
    }
    savedFamily = 0;
    savedPeople = 1;
    savedRoomTag = 4;
    // The flag makes the screen take the saved values instead of its first visit defaults.
    roomSettingsSaved = true;
    open();
    untilOptions();
    const RoomRuleItem& garbage = itemOf(5);
    // The limits come from the rule's entry and not from the saved words. The saved 100000 is
    // brought down to 990, the minimum goes from -50 to 10 and the step from 0 to 10.
    EXPECT_EQ(garbage.value, 990);
    EXPECT_EQ(garbage.minimum, 10);
    EXPECT_EQ(garbage.step, 10);
    EXPECT_EQ(itemOf(6).value, 6);
    EXPECT_EQ(itemOf(0).value, 100);
    EXPECT_EQ(screen()->block->people, 1);
    EXPECT_EQ(screen()->block->roomTag, 4);
}

TEST_F(RoomMakingTest, CancelledOptionsLeaveTheScreen)
{
    open();
    untilOptions();
    // No further press follows, so backing out of the options leaves without the question that
    // Back on the selector asks.
    h.press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() != kRoomMaking; }, 300));
}

// -- The room key --------------------------------------------------------------------------------

class RoomKeyTest : public RoomMakingTest {
protected:
    // Key on in the options, then OK and the notice before the key entry.
    void toKeyEntry()
    {
        open();
        untilOptions();
        // One step takes the key option from 1 to 0, which means a key is required.
        step(kRight);
        h.press(kDecide);
        untilOptionsAnimationDone();
        h.press(kDecide);
        untilEditing();
        ASSERT_EQ(screen()->block->keyRequired, 1);
        pressOk();
        // With a key required, OK leads to a notice first, and the key entry comes after that is
        // decided.
        untilPopup(Screen::kPopupKeyNotice);
        h.press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return screen()->keyPhase == 2; }, 120));
    }
    internet_keyboard_ctrl* controller() { return screen()->keyboard->controller; }
    // Type on the dialog's own grid: letters 0-25, digits 26-35.
    void type(const char* text)
    {
        // 'A' is key 0 and '0' is key 26, so "AB12" presses 0, 1, 27 and 28. The texts may hold
        // capital letters and digits only.
        for (const char* c = text; *c; ++c)
            controller()->pressKey(*c >= 'A' && *c <= 'Z' ? *c - 'A' : 26 + (*c - '0'));
    }
};

TEST_F(RoomKeyTest, TypedKeyLandsInTheRecordAndInNoLogLine)
{
    // Both streams are captured before the screen opens, so whatever is printed on the way to the
    // key entry is searched as well.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    toKeyEntry();
    type("AB1");
    controller()->pressKey(internet_keyboard_ctrl::kKeyOk);
    // The dialog stays open with its three characters, so typing one more completes the key
    // without starting over.
    EXPECT_EQ(controller()->refused, 1) << "three characters are refused";
    EXPECT_TRUE(screen()->keyboard->isBusy());
    type("2");
    controller()->pressKey(internet_keyboard_ctrl::kKeyOk);
    ASSERT_TRUE(h.runUntil([&] { return screen()->makingState == Screen::kWaiting; }, 120));
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(rule()[8], 1);
    // The key is stored one byte to a character and filled up with zeros to eight bytes.
    const uint8_t key[8] = {'A', 'B', '1', '2', 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rule() + 9, key, 8), 0);
    EXPECT_EQ(out.find("AB12"), std::string::npos);
    for (char16_t c : screen()->typedKey) EXPECT_EQ(c, 0) << "the screen keeps no copy";
    EXPECT_EQ(face->count("kind 1"), 1);
}

TEST_F(RoomKeyTest, CancelledEntryShowsTheNoticeAndReturnsToEditing)
{
    toKeyEntry();
    type("AB");
    // Two characters are already typed, so this also shows that a partial text does not get
    // through when the entry is cancelled.
    controller()->pressKey(internet_keyboard_ctrl::kKeyCancel);
    untilPopup(Screen::kPopupNoKey);
    h.press(kDecide);
    untilEditing();
    EXPECT_EQ(face->count("kind 1"), 0) << "no room was made";
    EXPECT_EQ(screen()->okPressed, 0);
}

TEST_F(RoomKeyTest, NonAsciiKeyIsRefusedAndNothingWritten)
{
    toKeyEntry();
    // The first entry is cancelled to get back to editing, so the controller is exchanged while
    // the dialog is not in use.
    controller()->pressKey(internet_keyboard_ctrl::kKeyCancel);
    h.frames(4);
    untilPopup(Screen::kPopupNoKey);
    h.press(kDecide);
    untilEditing();
    // A dialog that hands over a full-width letter.
    delete screen()->keyboard->controller;
    // The escape takes exactly four hex digits, so the text is A, a full-width B, 1 and 2. It has
    // the right length and the dialog accepts it, which leaves the kind of character as the one
    // reason to refuse it.
    screen()->keyboard->controller = new AnsweringController(u"A\uFF2212", true);
    pressOk();
    untilPopup(Screen::kPopupKeyNotice);
    h.press(kDecide);
    untilPopup(Screen::kPopupNoKey);
    EXPECT_EQ(face->count("kind 1"), 0);
    // Neither the cancelled entry nor the refused one has reached the record, so SetUp's fill is
    // still there.
    for (int i = 9; i <= 16; ++i) EXPECT_EQ(rule()[i], 0xEE) << "the record is not written";
}

TEST(RoomKeyText, OnlyFourAsciiLettersOrDigitsPass)
{
    struct Case {
        const char16_t* text;
        bool valid;
    };
    // Besides wrong lengths, the cases include four-character texts with a space, an accented
    // letter or kana, so a check of the length alone would not pass.
    const Case cases[] = {{u"AB12", true}, {u"zz99", true}, {u"AB1", false},  {u"AB123", false},
                          {u"AB 1", false}, {u"A\u00C912", false}, {u"\u30BF\u30F3\u30D0\u30ED", false}};
    for (const Case& c : cases) EXPECT_EQ(internetKeyboardTextValid(c.text, 4), c.valid);
    EXPECT_FALSE(internetKeyboardTextValid(nullptr, 4));
}

// -- Pointer hits --------------------------------------------------------------------------------

TEST_F(RoomMakingTest, PointerHitsOutsideThePanelsButtonsDoNothing)
{
    openEditing();
    Screen* s = screen();
    ASSERT_EQ(s->panel, 0);
    ASSERT_EQ(s->buttonCount, 4);
    struct Case {
        int32_t hit;
        int32_t event;
        int32_t cursorAfter;  // from the selector (-1)
    };
    // Each rule hit is a base number plus the button's index. With four buttons, index 3 is the
    // last valid one, and 4 must not be taken for OK, although OK's cursor is also 4.
    const Case cases[] = {
        {Screen::kHitFirstRule + 3, 1, 3},  // the last rule button
        {Screen::kHitFirstRule + 4, 1, -1}, // past the buttons
        {Screen::kHitFirstRule + 6, 3, -1},
        {Screen::kHitFirstLeftArrow + 4, 3, -1},
        {Screen::kHitFirstRightArrow + 6, 3, -1},
        {Screen::kHitRuleEnd, 1, -1},
        {200, 3, -1},
        {-1, 3, -1},
        {Screen::kHitOk, 1, 4},
        {Screen::kHitSelector, 1, -1},
    };
    for (const Case& c : cases) {
        // Each case starts from the selector, so a hit that is ignored shows as -1 and not as the
        // place the last case left.
        s->cursors[0] = -1;
        // A copy, not a reference, so that a change to the row's value would show in the
        // comparison.
        const RoomRuleItem before = s->block->items[0];
        s->onListEvent(c.hit, c.event);
        EXPECT_EQ(s->cursors[0], c.cursorAfter) << "hit " << c.hit;
        EXPECT_EQ(s->block->items[0].value, before.value) << "hit " << c.hit;
        EXPECT_GE(s->cursors[0], -1);
        EXPECT_LE(s->cursors[0], s->buttonCount);
    }
    // With the focus on the selector no rule row is on the page: a change does nothing.
    s->cursors[0] = -1;
    EXPECT_FALSE(s->changeRuleValue(true));
    // The room tag panel has five choices, the player panel three.
    step(kLeft);
    ASSERT_EQ(s->panel, 3);
    s->onListEvent(Screen::kHitFirstButton + 4, 1);
    EXPECT_EQ(s->cursors[3], 4);
    // The focus goes back to the selector so that the two steps left switch panels, from 3 over 2
    // to 1.
    s->cursors[3] = -1;
    step(kLeft);
    step(kLeft);
    ASSERT_EQ(s->panel, 1);
    s->cursors[1] = -1;
    s->onListEvent(Screen::kHitFirstButton + 3, 1);
    EXPECT_EQ(s->cursors[1], -1) << "no fourth player choice";
    // Event 3 decides a choice where event 1 only moves the focus. The player index must stay at
    // its default 2.
    s->onListEvent(Screen::kHitFirstButton + 3, 3);
    EXPECT_EQ(s->block->people, 2) << "a press past the choices decides nothing";
}

// The room making question writes its text in the network popup font, not in the font the
// common popups use; the two archives here differ in their line height.
TEST(RoomMakingQuestion, ItsTextIsInTheNetworkPopupFont)
{
    const auto archiveWithLineHeight = support::fontArchiveWithLineHeight;
    TempAssetRoot root;
    // Both archives are in place before the popup is built, and their heights, 30 and 18, tell
    // which one its text uses.
    root.write("vost/text/network/networkpop_F0Japanese.narc", archiveWithLineHeight(30));
    root.write("vost/text/network/network_F0Japanese.narc", archiveWithLineHeight(18));
    MenuHarness h;
    auto* owner = new TaskBase(1, nullptr);
    h.adopt(owner);
    // Declared last, so it is destroyed before the harness that holds its owner and before the
    // folder with the fonts.
    InternetMenuPopupConfirmRoomMaking question(owner, nullptr, nullptr);
    ASSERT_TRUE(question.text && question.text->writer() && question.text->writer()->font);
    EXPECT_EQ(question.text->writer()->font->lineHeight(), 30);
}

} // namespace
} // namespace internet_room_making_task_test
