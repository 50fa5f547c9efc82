// The greeting picker frame by frame over its own layout: the most-recently-used history and
// its save, the result that comes only after the fly-out, backing out, the wrapping grid and
// the owner's close request in each state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "lobby/InternetStandbyGreeting.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/PopupLayer.h"
#include "ranking/InternetGreetingData.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "support/MenuHarness.h"
#include "support/ScopedCabinetFolder.h"

namespace internet_standby_greeting_test {
namespace {

using Picker = InternetStandbyGreeting;
using History = std::vector<uint8_t>;
constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80;
// Marks an empty place in the history, where 0 is itself a valid greeting.
constexpr uint8_t E = 255;

// Copies exactly kHistory bytes into a vector, so histories compare by content and a failed check
// prints them whole.
History historyOf(const uint8_t* bytes) { return History(bytes, bytes + Picker::kHistory); }

TEST(GreetingHistory, AChoiceMovesToTheFrontAndTheOthersMoveBack)
{
    struct Case {
        const char* what;
        History before;
        uint8_t chosen;
        History after;
    };
    // The chosen number goes to the front, and only the places ahead of its old one move back.
    // With 7 in second place only the 3 moves. In the doubled case the later 6 is the one taken
    // out, so {1, 6, 2, 6, 3} becomes {6, 1, 6, 2, 3}.
    const std::vector<Case> cases = {
        {"present", {3, 7, 1, E, E, E, E, E, E, E, E, E, E, E, E}, 7, {7, 3, 1, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"full", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 9,
         {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}},
        {"empty", History(15, E), 5, {5, E, E, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"absent from a full one drops the last", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 12}, 14,
         {14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"already first", {4, 2, E, E, E, E, E, E, E, E, E, E, E, E, E}, 4, {4, 2, E, E, E, E, E, E, E, E, E, E, E, E, E}},
        {"last place of a doubled number", {1, 6, 2, 6, 3, E, E, E, E, E, E, E, E, E, E}, 6,
         {6, 1, 6, 2, 3, E, E, E, E, E, E, E, E, E, E}},
    };
    for (const Case& c : cases) {
        History h = c.before;
        // Works in place on all fifteen bytes, so the array passed in must have that length.
        Picker::pushHistory(h.data(), c.chosen);
        EXPECT_EQ(h, c.after) << c.what;
    }
}

TEST(GreetingHistory, SavedBytesThatNameNoGreetingReadAsEmpty)
{
    // The zeroed entry would read as fifteen times greeting 0. The empty result therefore comes
    // from the player count being 0.
    std::memset(&playerTable, 0, sizeof playerTable);
    uint8_t out[Picker::kHistory];
    Picker::readHistory(out);
    EXPECT_EQ(historyOf(out), History(15, E)) << "no player: empty";

    playerTable.count = 1;
    // Greetings run from 0 to 14, so 15, 16, 200 and 254 read as empty. The numbers after them
    // keep their places and do not close up.
    const uint8_t stored[15] = {0, 14, 15, 200, 255, 3, 16, 7, 254, 1, 2, 3, 4, 5, 6};
    std::memcpy(playerTable.entries[0].net.greetingHistory, stored, 15);
    Picker::readHistory(out);
    EXPECT_EQ(historyOf(out), (History{0, 14, E, E, E, 3, E, 7, E, 1, 2, 3, 4, 5, 6}));
    // The table is global, so the player set up here is removed again for the tests that follow.
    std::memset(&playerTable, 0, sizeof playerTable);
}

TEST(GreetingHistory, ANewPlayerStartsWithAnEmptyHistory)
{
    PlayerSaveNet net;
    // The fill is neither 0 nor 255, so a history the defaults did not write would not pass for an
    // empty one.
    std::memset(&net, 0x33, sizeof net);
    playerSaveNetDefaults(&net);
    EXPECT_EQ(historyOf(net.greetingHistory), History(15, E));
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fadeLevel = 0.0f;
        playerTableClear();
        playerSaveCreate(77, u"Picker");
        // Written after the player is created, because a new player starts with an empty history.
        const uint8_t start[15] = {3, 7, 1, E, E, E, E, E, E, E, E, E, E, E, E};
        std::memcpy(playerTable.entries[0].net.greetingHistory, start, 15);
    }
    void open()
    {
        picker = new Picker(nullptr, &list);
        h.adopt(picker);
    }
    void untilChoosing() { ASSERT_TRUE(h.runUntil([&] { return picker->pickerState() == Picker::kChoose; }, 240)); }
    // Frames until the picker is done; the result must stay 0 on every frame before.
    void untilDoneResultHeldBack()
    {
        // The result is checked before each frame is run. On the done state the loop ends without
        // looking at it, and the caller checks the final value.
        for (int i = 0; i < 240 && picker->pickerState() != Picker::kDone; ++i) {
            ASSERT_EQ(picker->result, Picker::kRunning) << "state " << picker->pickerState();
            h.frame();
        }
        ASSERT_EQ(picker->pickerState(), Picker::kDone);
    }

    MenuHarness h{5, 25};
    ScopedCabinetFolder folder;
    Internet::Greeting::InternetGreetingData list;
    Picker* picker = nullptr;
};

TEST_F(PickerTest, AChoiceComesAfterTheFlyOutAndIsSavedAtTheFrontOfTheHistory)
{
    open();
    untilChoosing();
    // The text after the check is evaluated only on failure, when there is at least one miss to
    // read.
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    EXPECT_EQ(picker->cursor, 0);
    // To icon 7: right twice, down once.
    h.press(kRight);
    h.press(kRight);
    // The grid has five icons to a row, so a step down adds 5: from 0 to 2 by the two steps right,
    // then to 7.
    h.press(kDown);
    ASSERT_EQ(picker->cursor, 7);
    h.frames(10);
    // Counted here so that saves written before the choice do not pass for the one it causes.
    const size_t savesBefore = h.saveWrites.size();
    h.press(kDecide);
    EXPECT_EQ(h.soundCount(72), 1);
    EXPECT_EQ(picker->pendingResult, Picker::kChosen);
    EXPECT_EQ(picker->chosenGreeting, 7);
    // The choice is held in pendingResult while the picker flies out, so an owner polling result
    // sees it still running.
    EXPECT_EQ(picker->result, Picker::kRunning);
    untilDoneResultHeldBack();
    EXPECT_EQ(picker->result, Picker::kChosen);
    Flitmark::LayerHandle pos = popupFindLayer(picker->scenePlayer, "greeting_list_pos");
    ASSERT_TRUE(pos);
    EXPECT_TRUE(popupIsCurrent(pos, "out"));
    EXPECT_TRUE(menuLayerPlayDone(*pos)) << "the result waits for the fly-out";

    EXPECT_EQ(historyOf(playerTable.entries[0].net.greetingHistory),
              (History{7, 3, 1, E, E, E, E, E, E, E, E, E, E, E, E}));
    ASSERT_GT(h.saveWrites.size(), savesBefore) << "the history reaches the save writer";
    // The history is cleared in a copy of the player before decoding, so what is read back can
    // have come only from the written save.
    PlayerTableEntry read = playerTable.entries[0];
    std::memset(read.net.greetingHistory, 0, 15);
    PlayerSaveFile::LoadReport report;
    ASSERT_TRUE(PlayerSaveFile::decodePayload(h.saveWrites.back().data(), h.saveWrites.back().size(), u"Picker", &read,
                                              &report));
    EXPECT_EQ(historyOf(read.net.greetingHistory), (History{7, 3, 1, E, E, E, E, E, E, E, E, E, E, E, E}));
}

TEST_F(PickerTest, BackingOutKeepsTheHistoryAndGivesTwoAfterTheFlyOut)
{
    open();
    untilChoosing();
    // Backing out must not write a save, so the count has to be the same at the end.
    const size_t savesBefore = h.saveWrites.size();
    h.press(kBack);
    EXPECT_EQ(h.soundCount(73), 1);
    untilDoneResultHeldBack();
    EXPECT_EQ(picker->result, Picker::kCancelled);
    EXPECT_EQ(picker->chosenGreeting, -1);
    EXPECT_EQ(historyOf(playerTable.entries[0].net.greetingHistory),
              (History{3, 7, 1, E, E, E, E, E, E, E, E, E, E, E, E}));
    EXPECT_EQ(h.saveWrites.size(), savesBefore);
    // Done: further input changes nothing.
    h.press(kDecide);
    EXPECT_EQ(picker->result, Picker::kCancelled);
}

TEST_F(PickerTest, TheGridWrapsWithinRowsAndColumns)
{
    open();
    untilChoosing();
    struct Move {
        uint32_t button;
        int32_t from, to;
    };
    // With three rows of five, Right from 4 returns to 0 in its own row and does not go on to 5.
    // Up from 2 comes round to 12 in its own column.
    const Move moves[] = {{kRight, 4, 0}, {kLeft, 0, 4}, {kUp, 2, 12}, {kDown, 12, 2}, {kRight, 14, 10}, {kDown, 13, 3}};
    for (const Move& m : moves) {
        // The cursor is set directly and given one frame before the press, so each move stands on
        // its own.
        picker->cursor = m.from;
        h.frame();
        h.press(m.button);
        EXPECT_EQ(picker->cursor, m.to) << "from " << m.from;
    }
    // The highlight follows the cursor.
    h.frames(10);
    for (int32_t i = 0; i < Picker::kIcons; ++i) {
        Flitmark::LayerHandle icon = picker->layerExt->getLayer("greeting_icon", i);
        // The last move ended on 3, so that icon must be the one lit and the other icons must be
        // off.
        ASSERT_TRUE(icon);
        EXPECT_TRUE(popupIsCurrent(icon, i == 3 ? "on" : "off")) << i;
    }
}

TEST_F(PickerTest, ACloseRequestCancelsUntilTheChoiceIsMade)
{
    struct Case {
        const char* what;
        int32_t state;  // the state in which the owner asks
        int32_t result;
    };
    const Case cases[] = {
        {"fly-in", Picker::kFlyIn, Picker::kCancelled},
        {"choose", Picker::kChoose, Picker::kCancelled},
        {"press", Picker::kPress, Picker::kChosen},
        {"fly-out after a choice", Picker::kFlyOut, Picker::kChosen},
    };
    for (const Case& c : cases) {
        open();
        // The press and fly-out states come after a choice, so these cases need a decision first.
        // The comparison relies on the order of the state numbers.
        if (c.state >= Picker::kPress) {
            untilChoosing();
            h.press(kDecide);
        }
        ASSERT_TRUE(h.runUntil([&] { return picker->pickerState() == c.state; }, 240)) << c.what;
        picker->closeRequest = true;
        // A request made this early is kept, not acted on at once, and takes effect when the
        // fly-in has ended.
        if (c.state == Picker::kFlyIn) {
            h.frame();
            EXPECT_EQ(picker->pickerState(), Picker::kFlyIn) << "the fly-in finishes first";
        }
        untilDoneResultHeldBack();
        // From the press state on the choice stands, and the owner's request no longer turns it
        // into a cancel.
        EXPECT_EQ(picker->result, c.result) << c.what;
        // The old picker gets a frame to go before the next case opens another over the same list.
        TaskBase::kill(picker);
        h.frame();
    }
}

} // namespace
} // namespace internet_standby_greeting_test
