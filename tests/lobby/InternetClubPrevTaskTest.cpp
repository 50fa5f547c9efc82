// The club pre-screen in the menu sequence, frame by frame: the cursor it starts on, the
// one-time club notice, the rule choice, the hint window that refuses a decision, and the
// panel animations the transition memory picks on the next visit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/Layer.h"
#include "lobby/InternetClubPrevTask.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupLayer.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"
#include "support/MenuHarness.h"
#include "support/ScopedCabinetFolder.h"

namespace internet_club_prev_task_test {
namespace {

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kHint = 0x800;
constexpr int32_t kSeRefused = 33, kSeDecide = 72, kSeCancel = 73, kSeCursor = 75;
constexpr int32_t kScreenClubPrev = 15;

// Runs the pre-screen inside a real menu sequence. Each test starts from the same globals, and the
// harness keeps a history of animations, texts and sounds that grows until a test clears it.
class ClubPrevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        // Both notice bits count as shown, so no popup stands between a test and the screen's
        // input. The notice test clears the club bit again.
        playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit | InternetClubPrevTask::kClubNoticeBit;
        fadeLevel = 0.0f;
        clubRuleFamily = 1;
        clubPrevTransition = 0;
        // This and the next flag start at the opposite of what entering the screen must leave, so
        // the entry test can see them reset.
        roomSettingsSaved = 1;
        clubMemberLeftNotice = true;
        // Records the stack after each frame's tasks, but only when it differs from the last one,
        // so a short-lived stack can still be found later. The null check matters because tests
        // drop seq before the frame that deletes it.
        h.afterTasks = [this] {
            if (seq && (stacks.empty() || stacks.back() != stack())) stacks.push_back(stack());
        };
    }
    void TearDown() override { fadeLevel = 0.0f; }

    std::vector<int32_t> stack() const { return std::vector<int32_t>(seq->screenStack, seq->screenStack + seq->depth); }
    InternetClubPrevTask* screen() const { return dynamic_cast<InternetClubPrevTask*>(seq->currentScreen()); }
    // The main menu's sequence, which then goes on to the pre-screen.
    void openPrev()
    {
        // The harness runs the sequence from adopt on; seq is just a view of it, to be set to null
        // once the sequence is killed.
        seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h.adopt(seq);
        h.frames(2);
        // The target is requested before the current screen is told to leave, so the sequence
        // knows where to go. A failed ASSERT below returns from this helper, not from the calling
        // test.
        seq->requestScreen(kScreenClubPrev);
        seq->currentScreen()->state = OutgameTask::kStateLeave;
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 20));
    }
    // Until the in animations have ended and the screen takes input.
    void untilReady()
    {
        // screen() is null while another screen is on top, so it is tested first; a transition of
        // -1 means none is running.
        ASSERT_TRUE(h.runUntil([&] { return screen() && screen()->inputEnabled && screen()->transition == -1; }, 240));
    }
    // The animation a layer of the screen plays now ("" for none).
    std::string current(const char* layer) const { return MenuHarness::currentAnimation(screen()->scenePlayer, layer); }
    // Compares whole stacks, bottom screen first, so {1, 15, 13} does not match {1, 15}.
    bool reached(const std::vector<int32_t>& wanted) const
    {
        return std::find(stacks.begin(), stacks.end(), wanted) != stacks.end();
    }

    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
    std::vector<std::vector<int32_t>> stacks;
};

TEST_F(ClubPrevTest, EntryCursorFollowsTheRuleFamily)
{
    struct Case {
        int32_t family;
        int32_t cursor;
        const char* onPanel;
        const char* offPanel;
        int32_t description;
    };
    // Family 1 puts the cursor on 0 and family 2 on 1; the panel under the cursor plays the "on"
    // animations and the other the "off" ones.
    const Case cases[] = {{1, 0, "nubitwo_panel", "blaze_panel", 44}, {2, 1, "blaze_panel", "nubitwo_panel", 46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        clubRuleFamily = c.family;
        // Without clearing, the first case's animations and texts could satisfy the second case's
        // checks.
        h.animations.clear();
        h.texts.clear();
        openPrev();
        EXPECT_EQ(screen()->ruleCursor, c.cursor);
        EXPECT_EQ(screen()->cursor, c.cursor);
        EXPECT_EQ(roomSettingsSaved, 0) << "room making starts from its defaults";
        EXPECT_FALSE(clubMemberLeftNotice) << "no notice of an earlier room on a new visit";
        EXPECT_EQ(current(c.onPanel), "in_on");
        EXPECT_EQ(current(c.offPanel), "in_off");
        untilReady();
        EXPECT_TRUE(h.played(c.onPanel, "loop_on"));
        EXPECT_TRUE(h.played(c.offPanel, "loop_off"));
        ASSERT_FALSE(h.texts.empty());
        EXPECT_EQ(h.texts.back().column, c.description);
        // The streamed message is evaluated only on failure, when the set has a first element to
        // read.
        EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
        // kill leaves the deletion to the next frame, whose afterTasks hook reads seq, so the
        // pointer must be null before that frame runs.
        TaskBase::kill(seq);
        seq = nullptr;  // the frame deletes it
        h.frame();
    }
}

TEST_F(ClubPrevTest, NoticeOpensOnTheFirstVisitOnceTheInAnimationsEndAndIsSaved)
{
    ScopedCabinetFolder folder;
    playerTableClear();
    playerSaveCreate(91, u"Club");
    // Set after the save is created, so the club bit is clear and the notice is due on this visit.
    playerTable.entries[0].game.noticeBits = MainMenuTask::kNoticeShownBit;
    openPrev();
    h.frames(3);
    EXPECT_EQ(screen()->openIndex, -1) << "not while the panels come in";
    untilReady();
    EXPECT_EQ(screen()->openIndex, 0);
    // The bit is set when the notice opens, before the player has closed it.
    EXPECT_NE(playerTable.entries[0].game.noticeBits & InternetClubPrevTask::kClubNoticeBit, 0u);
    ASSERT_FALSE(h.saveWrites.empty()) << "the notice bit is saved data";
    // The copy's bits are zeroed before decoding, so a club bit found afterwards can have come
    // only from the last saved payload.
    PlayerTableEntry read = playerTable.entries[0];
    read.game.noticeBits = 0;
    PlayerSaveFile::LoadReport report;
    ASSERT_TRUE(PlayerSaveFile::decodePayload(h.saveWrites.back().data(), h.saveWrites.back().size(), u"Club", &read,
                                              &report));
    EXPECT_NE(read.game.noticeBits & InternetClubPrevTask::kClubNoticeBit, 0u);
    h.frames(30);
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen()->openIndex == -1; }, 60));
    EXPECT_EQ(seq->changeRequested, 0) << "closing the notice decides nothing";

    // The second visit uses a new sequence, so what suppresses the notice is the bit in the player
    // table, not anything the old screens held.
    TaskBase::kill(seq);
    seq = nullptr;  // the frame deletes it
    h.frame();
    openPrev();
    untilReady();
    h.frames(10);
    EXPECT_EQ(screen()->openIndex, -1) << "the second visit shows no notice";
    PlayerSaveFile::shutdown();
    playerTableClear();
}

TEST_F(ClubPrevTest, HintRefusesDecideAndClosesOnBack)
{
    openPrev();
    untilReady();
    h.press(kHint);
    EXPECT_EQ(screen()->hintOpen, 1);
    EXPECT_EQ(h.soundCount(kSeDecide), 1);
    // Waits out the opening animation, so the refusal below comes from the open hint and not from
    // a window still moving.
    ASSERT_TRUE(h.runUntil([&] { return screen()->hintAnimating == 0; }, 60));
    ASSERT_FALSE(h.texts.empty());
    EXPECT_EQ(h.texts.back().column, 45) << "the classic hint";
    h.press(kDecide);
    h.press(kRight);
    // Two presses, one refusal sound. The decide count stays at 1, which is the sound of opening
    // the hint.
    EXPECT_EQ(h.soundCount(kSeRefused), 1);
    EXPECT_EQ(h.soundCount(kSeDecide), 1) << "decide chooses nothing while the hint is open";
    EXPECT_EQ(h.soundCount(kSeCursor), 0) << "nor does the cursor move";
    EXPECT_EQ(screen()->ruleCursor, 0);
    EXPECT_EQ(clubRuleFamily, 1);
    h.press(kBack);
    EXPECT_EQ(h.soundCount(kSeCancel), 1);
    // Closing takes some frames after the press, so hintOpen is waited for and not checked at
    // once.
    ASSERT_TRUE(h.runUntil([&] { return screen()->hintOpen == 0; }, 60));
    EXPECT_EQ(seq->changeRequested, 0) << "back closes the hint, it does not leave";
    EXPECT_EQ(seq->topId(), kScreenClubPrev);
}

// Going on leaves "back_in" for the return from the room list; going back leaves "in".
TEST_F(ClubPrevTest, DecideChoosesTheRuleAndTheTransitionsFollowTheVisits)
{
    openPrev();
    untilReady();
    h.press(kRight);
    EXPECT_EQ(h.soundCount(kSeCursor), 1);
    EXPECT_EQ(screen()->ruleCursor, 1);
    // Decide is pressed only after the newly chosen panel has reached its loop and no press is
    // pending.
    ASSERT_TRUE(h.runUntil([&] { return h.played("blaze_panel", "loop_on") && !screen()->pressPending; }, 60));
    EXPECT_EQ(h.texts.back().column, 46);
    h.animations.clear();
    h.press(kDecide);
    // The cursor position plus one, stored on the press itself, before the screen has left.
    EXPECT_EQ(clubRuleFamily, 2);
    EXPECT_EQ(h.soundCount(kSeDecide), 1);
    EXPECT_TRUE(h.played("blaze_panel", "press"));
    // The room list, 13, goes on top of the pre-screen, which stays in the stack below it to be
    // returned to.
    ASSERT_TRUE(h.runUntil([&] { return reached({1, kScreenClubPrev, 13}); }, 120));
    EXPECT_TRUE(h.played("blaze_panel", "next_on"));
    EXPECT_TRUE(h.played("nubitwo_panel", "next_off"));
    // The memory now holds 3, which makes the next entry play the "back_in" animations; leaving
    // backwards sets it to 0 again.
    EXPECT_EQ(clubPrevTransition, 3);

    // Back from the room list: the pre-screen comes back.
    ASSERT_TRUE(h.runUntil(
        [&] {
            // The list must be idle, accept input and have no popup open, or the back press would
            // not be a plain request to leave.
            auto* list = dynamic_cast<InternetClubSelectTask*>(seq->currentScreen());
            return list && list->screenState == InternetClubSelectTask::kIdle && list->inputEnabled &&
                   list->openIndex < 0;
        },
        300));
    h.animations.clear();
    h.press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 120));
    // The blaze panel is the "on" one because the family chosen before, 2, still sets the cursor.
    EXPECT_EQ(current("blaze_panel"), "back_in_on");
    EXPECT_EQ(current("nubitwo_panel"), "back_in_off");
    untilReady();
    h.animations.clear();
    // Sounds are counted from the start of the test and are not cleared with the animations, so
    // the check compares against the count so far.
    const int cancels = h.soundCount(kSeCancel);
    h.press(kBack);
    EXPECT_EQ(h.soundCount(kSeCancel), cancels + 1);
    EXPECT_TRUE(h.played("blaze_panel", "out_on"));
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() == MainMenuSeq::kScreenMainMenu; }, 120));
    EXPECT_EQ(clubPrevTransition, 0);
    EXPECT_EQ(clubRuleFamily, 2) << "the choice stays for the club screens";

    h.animations.clear();
    TaskBase::kill(seq);
    seq = nullptr;  // the frame deletes it
    h.frame();
    openPrev();
    // The transition memory is a global that outlives the sequence: 0 gives "in" here, with the
    // blaze panel still on from family 2.
    EXPECT_EQ(current("blaze_panel"), "in_on");
    EXPECT_EQ(current("nubitwo_panel"), "in_off");
}

} // namespace
} // namespace internet_club_prev_task_test
