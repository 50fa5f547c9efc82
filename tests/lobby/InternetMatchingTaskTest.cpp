// The league and club matching wait screens in the menu sequence, frame by frame, with the
// kit's matching object: the league's search and its restarts, the time-out and the frames it
// counts, the hand-over to the standby in the wait's place, the waiting
// message's choice, and the club's failure popups, cancellation and success rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/MessageText.h"
#include "graphic/ResText.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetMatchingTask.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupController.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "support/FakeMatchingLink.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"
#include "KitMatchingFace.h"

namespace internet_matching_task_test {
namespace {

using lobby_test::KitMatchingFace;

constexpr uint32_t kDecide = 0x1;
constexpr int32_t kSeWait = 22;

class MatchingWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        fadeLevel = 0.0f;
        leagueRuleClassic = 1;
        leagueRuleBlaze = 0;
        leagueRuleMask = 1;
        clubRuleFamily = 1;
        h.afterTasks = [this] {
            face.kit.update();
            if (seq && (stacks.empty() || stacks.back() != stack())) stacks.push_back(stack());
        };
    }
    void TearDown() override { fadeLevel = 0.0f; }

    // The sequence of a menu scene, as the scene table starts it.
    void startScene(int32_t scene)
    {
        currentSceneId = scene;
        seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
        h.adopt(seq);
    }
    // The next case of a table: the last case's sequence gone, the kit idle, nothing recorded.
    void freshCase()
    {
        if (seq) {
            TaskBase::kill(seq);
            seq = nullptr;
            h.frame();
        }
        face.calls.clear();
        stacks.clear();
        face.kit.script = {};
    }
    std::vector<int32_t> stack() const { return std::vector<int32_t>(seq->screenStack, seq->screenStack + seq->depth); }
    InternetMatchingTask* wait() const { return dynamic_cast<InternetMatchingTask*>(seq->currentScreen()); }
    // The club screen's search of a rule family, running as the wait opens; until it waits.
    void openClubWait(int32_t family)
    {
        internetClubMatchingArm();
        face.kit.setRuleChoice(family);
        startScene(SceneId::MenuScreen22);
        untilWaiting();
    }
    // Until the wait's in animation has ended and its search began.
    void untilWaiting()
    {
        ASSERT_NE(wait(), nullptr);
        ASSERT_TRUE(h.runUntil([&] { return wait() && wait()->matchingState != 0; }, 240));
    }
    // Until the wait screen has left the top of the stack and the next screen was built (the
    // screens not built yet go back at once, so the stack each frame ends with is kept).
    bool untilLeft(int32_t id, int limit = 400)
    {
        return h.runUntil([&] { return !seq->changeRequested && seq->topId() != id; }, limit);
    }
    bool reached(const std::vector<int32_t>& wanted) const
    {
        return std::find(stacks.begin(), stacks.end(), wanted) != stacks.end();
    }

    KitMatchingFace face;
    std::vector<std::vector<int32_t>> stacks;  // each stack a frame ended with, when it changed
    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
};

// -- League ---------------------------------------------------------------------------------

TEST_F(MatchingWaitTest, LeagueLinkGivesTheWaitsPlaceToTheStandby)
{
    leagueRuleClassic = leagueRuleBlaze = 1;
    leagueRuleMask = 3;
    face.kit.script.frames = 20;
    face.kit.script.succeeds = false;
    startScene(SceneId::MenuScreen21);
    EXPECT_EQ(stack(), (std::vector<int32_t>{0, 1, 9, 12, 17}));
    untilWaiting();
    // Two searches fail; the third links.
    ASSERT_TRUE(h.runUntil([&] { return face.count("rule 3") == 3; }, 200));
    face.kit.script.succeeds = true;
    ASSERT_TRUE(untilLeft(17));
    EXPECT_TRUE(reached({0, 1, 9, 12, 19})) << "the standby takes the wait's place";
    EXPECT_FALSE(reached({0, 1, 9, 12, 17, 19}));
    EXPECT_EQ(face.calls, (std::vector<std::string>{"kind 0", "rule 3", "rule 3", "rule 3"}));
    EXPECT_EQ(face.count("cancel"), 0);
    EXPECT_NE(std::find(h.sounds.begin(), h.sounds.end(), kSeWait), h.sounds.end());
    EXPECT_NE(std::find(h.music.begin(), h.music.end(), 4), h.music.end());
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
}

// Frames that start or restart the search count; the notice opens once they pass 3000, and
// once only; confirming it goes back.
TEST_F(MatchingWaitTest, LeagueTimeOutCountsStartsAndRestartsAndFiresOnce)
{
    face.kit.script.frames = 0;  // every search ends at once, without an opponent
    face.kit.script.succeeds = false;
    startScene(SceneId::MenuScreen21);
    untilWaiting();
    InternetMatchingTask* screen = wait();
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == InternetMatchingTask::kPopupTimeOut; }, 3200));
    // One frame sets the kind, one starts the search, and 2999 restarts bring the count to 3001.
    EXPECT_EQ(face.count("rule 1"), 3000);
    EXPECT_EQ(screen->timeOutCounter, -1);
    h.frames(200);
    EXPECT_EQ(face.count("rule 1"), 3000) << "the wait stops searching at its time-out";
    EXPECT_EQ(seq->topId(), 17) << "the notice waits for the player";
    // The notice tells of the search that found nobody: no room was ever made or closed.
    const auto put = std::find_if(h.texts.rbegin(), h.texts.rend(),
                                  [](const MenuHarness::TextPut& t) { return t.cast == "sysfont1" && t.row >= 0; });
    ASSERT_NE(put, h.texts.rend());
    ResText table(nullptr);
    ASSERT_TRUE(table.load("vost/text/network/networkpopJapanese.mtx"));
    char16_t words[256] = {};
    ASSERT_TRUE(MessageText::textCopyStripped(words, 256, table.message(put->row, put->column), table.textEnd()));
    const std::u16string notice(words);
    EXPECT_NE(notice.find(u"opponent"), std::u16string::npos) << "row " << put->row << " entry " << put->column;
    EXPECT_EQ(notice.find(u"room"), std::u16string::npos) << "row " << put->row << " entry " << put->column;
    h.frames(30);
    h.press(kDecide);
    ASSERT_TRUE(untilLeft(17));
    EXPECT_TRUE(reached({0, 1, 9, 12}));
    EXPECT_EQ(face.count("cancel"), 0) << "an idle search is left as it is";
}

// A search that is out and never links counts every frame: the notice opens once 3001 frames
// are counted (the kind, the start and 2999 frames of the search), and the search is cancelled
// so that no opponent links after the player has gone.
TEST_F(MatchingWaitTest, LeagueSearchThatNeverLinksTimesOutOnItsCountedFrames)
{
    face.kit.script.frames = support::ScriptedBusy::kForever;
    face.kit.script.succeeds = false;
    face.kit.script.left = 0;  // idle until the search starts
    startScene(SceneId::MenuScreen21);
    untilWaiting();
    InternetMatchingTask* screen = wait();
    const uint32_t began = h.frameCount();
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == InternetMatchingTask::kPopupTimeOut; }, 4000))
        << "the wait must end";
    const uint32_t waited = h.frameCount() - began;
    EXPECT_GE(waited, 2999u);
    EXPECT_LE(waited, 3002u);
    EXPECT_EQ(face.count("rule 1"), 1);
    EXPECT_EQ(face.count("cancel"), 1) << "called off as the notice opens, not once it is read";
    h.frames(30);
    h.press(kDecide);
    ASSERT_TRUE(untilLeft(17));
    EXPECT_EQ(face.count("cancel"), 1);
}

// A notice that falls due while a heard peer and this cabinet are still exchanging their
// profiles waits for the exchange to end. Completed, the wait goes on to the room with no
// notice; never finished, the notice opens once its bound has passed and calls the search off.
TEST_F(MatchingWaitTest, ADueNoticeWaitsForAMeetingUnderWay)
{
    for (bool completes : {true, false}) {
        SCOPED_TRACE(completes ? "the meeting completes" : "the meeting never ends");
        freshCase();
        face.meeting = false;
        face.kit.script.frames = support::ScriptedBusy::kForever;
        face.kit.script.succeeds = false;
        face.kit.script.left = 0;
        startScene(SceneId::MenuScreen21);
        untilWaiting();
        InternetMatchingTask* screen = wait();
        ASSERT_TRUE(h.runUntil([&] { return screen->timeOutCounter >= InternetMatchingTask::kTimeOutCount - 10; }, 4000));
        face.meeting = true;  // a peer linked and heard, the profiles crossing
        ASSERT_TRUE(h.runUntil([&] { return screen->timeOutCounter > InternetMatchingTask::kTimeOutCount; }, 30));
        const uint32_t began = h.frameCount();  // the notice is due
        h.frames(100);
        EXPECT_NE(screen->openIndex, InternetMatchingTask::kPopupTimeOut) << "the notice waits";
        EXPECT_EQ(face.count("cancel"), 0);
        if (completes) {
            face.meeting = false;
            face.kit.script.left = 0;
            face.linkPeer();
            ASSERT_TRUE(untilLeft(17));
            EXPECT_TRUE(reached({0, 1, 9, 12, 19})) << "the standby takes the wait's place";
            EXPECT_EQ(face.count("cancel"), 0);
            continue;
        }
        ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == InternetMatchingTask::kPopupTimeOut; }, 1000))
            << "the wait must end";
        const uint32_t held = h.frameCount() - began;
        EXPECT_GE(held, static_cast<uint32_t>(InternetMatchingTask::kMeetingHoldFrames) - 2);
        EXPECT_LE(held, static_cast<uint32_t>(InternetMatchingTask::kMeetingHoldFrames) + 2);
        EXPECT_EQ(face.count("cancel"), 1) << "called off as the notice opens";
    }
}

// This cabinet's league wait runs on the real matching object over a scripted link, and the
// other cabinet's matching object searches beside it. Nobody links before the time-out; the
// notice opens, and just then the link server pairs the two searches (the pairing was on its
// way). The search was called off as the notice opened, so the other cabinet never gets this
// one's profile and goes into no room, while this one reads that nobody came.
TEST_F(MatchingWaitTest, TheNoticeCallsTheSearchOffSoALinkUnderItMeetsNobody)
{
    internetMatchingFaceOverride(nullptr);
    support::FakeLink ownLink, otherLink;
    NetworkManager_Win manager;
    support::ScopedNetworkManager scoped(&manager);
    MatchingInet_Win own(nullptr, &ownLink), other(nullptr, &otherLink);
    own.start();
    other.start();
    manager.matching = &own;
    other.setRuleChoice(1);
    const auto tasks = h.afterTasks;
    struct Restore {
        MenuHarness& h;
        std::function<void()> tasks;
        ~Restore()
        {
            h.afterTasks = tasks;
            internetMatchingFaceOverride(nullptr);
        }
    } restore{h, tasks};
    h.afterTasks = [&, tasks] {
        own.update();
        other.update();
        tasks();
    };
    startScene(SceneId::MenuScreen21);
    untilWaiting();
    InternetMatchingTask* screen = wait();
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == InternetMatchingTask::kPopupTimeOut; }, 4000));
    ASSERT_TRUE(other.isSearching());
    // Called off: no search out, and none due to start again by itself.
    ASSERT_TRUE(h.runUntil([&] { return !own.isSearching() && !own.isSearchEnded(); }, 30))
        << "the search is still out under the notice";
    ASSERT_TRUE(ownLink.ended);
    support::linkFakePair(otherLink, ownLink);
    for (int i = 0; i < 600; ++i) {
        h.frame();
        ASSERT_FALSE(other.isPeerProfileReceived()) << "frame " << i << ": the other cabinet met this one";
    }
    EXPECT_FALSE(own.isSucceeded());
    EXPECT_EQ(seq->topId(), 17);
    EXPECT_EQ(screen->openIndex, InternetMatchingTask::kPopupTimeOut) << "the notice stands";
    EXPECT_FALSE(other.isSucceeded()) << "the other cabinet searches on";
    h.press(kDecide);
    ASSERT_TRUE(untilLeft(17));
    EXPECT_TRUE(reached({0, 1, 9, 12}));
}

// The frames in which the matching object is busy with its own work (leaving, restarting,
// uploading) do not count: a thousand of them put the notice a thousand frames later.
TEST_F(MatchingWaitTest, LeagueFramesOfTheObjectsOwnWorkDoNotCount)
{
    face.kit.script.frames = support::ScriptedBusy::kForever;
    face.kit.script.succeeds = false;
    face.kit.script.left = 0;
    startScene(SceneId::MenuScreen21);
    untilWaiting();
    InternetMatchingTask* screen = wait();
    const uint32_t began = h.frameCount();
    h.frames(500);
    face.objectBusy = true;
    h.frames(1000);
    EXPECT_LT(screen->timeOutCounter, 600) << "the object's own work was counted";
    face.objectBusy = false;
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == InternetMatchingTask::kPopupTimeOut; }, 3000))
        << "the wait must end";
    const uint32_t waited = h.frameCount() - began;
    EXPECT_GE(waited, 3999u);
    EXPECT_LE(waited, 4002u);
}

TEST_F(MatchingWaitTest, LeagueWaitingMessageChoiceDrawsTheGeneratorOnce)
{
    startScene(SceneId::MenuScreen21);
    InternetMatchingTask* screen = wait();
    ASSERT_NE(screen, nullptr);
    struct Case {
        uint8_t classic, blaze;
        int32_t variant;
        bool draws;
    };
    const Case cases[] = {{1, 1, 0, true}, {0, 1, 1, true}, {1, 0, 0, true}, {0, 0, 0, false}};
    for (const Case& c : cases) {
        leagueRuleClassic = c.classic;
        leagueRuleBlaze = c.blaze;
        for (uint32_t seed : {0u, 0x8000'0000u, 0xFFFF'FFFFu, 12345u}) {
            randSeed(seed);
            EXPECT_EQ(screen->chooseMessage(), c.variant) << int(c.classic) << int(c.blaze) << " seed " << seed;
            EXPECT_EQ(randState, c.draws ? randStep(seed) : seed) << int(c.classic) << int(c.blaze);
        }
    }
}

// A wait that replaces itself at the bottom of the stack ends the sequence, never wraps it.
TEST_F(MatchingWaitTest, LeagueLinkAtTheBottomOfTheStackEndsTheSequence)
{
    face.kit.script.succeeds = true;
    startScene(SceneId::MenuScreen21);
    untilWaiting();
    seq->depth = 0;
    ASSERT_TRUE(h.runUntil([&] { return seq->state == MainMenuSeq::kStateEnding; }, 200));
    EXPECT_EQ(seq->depth, 0u);
}

// -- Club -----------------------------------------------------------------------------------

TEST_F(MatchingWaitTest, ClubFailureCodesOpenTheirPopupThenCancelAndGoBack)
{
    struct Case {
        int32_t code;
        int32_t popup;
    };
    const Case cases[] = {{-14, 2}, {-15, 3}, {-16, 4}, {-21, 5}, {-3, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        freshCase();
        face.kit.script.frames = 6;
        face.kit.script.succeeds = false;
        face.kit.lastResult = c.code;
        internetClubMatchingArm();
        face.kit.setRuleChoice(2);  // the club screen's search, running as the wait opens
        startScene(SceneId::MenuScreen22);
        EXPECT_EQ(stack(), (std::vector<int32_t>{0, 1, 9, 15, 13, 18}));
        untilWaiting();
        InternetMatchingTask* screen = wait();
        ASSERT_TRUE(h.runUntil([&] { return screen->openIndex >= 0; }, 100));
        EXPECT_EQ(screen->openIndex, c.popup);
        EXPECT_EQ(InternetClubMatchingTask::failurePopup(c.code), c.popup);
        h.frames(30);
        EXPECT_EQ(face.count("cancel"), 0) << "nothing is cancelled before the player has read why";
        h.press(kDecide);
        ASSERT_TRUE(untilLeft(18));
        EXPECT_EQ(face.count("cancel"), 1);
        EXPECT_TRUE(reached({0, 1, 9, 15, 13}));
    }
}

// The wait goes on to the room with a linked peer whose profile has come, when the link is
// its own search's or the one a club match kept to play again in the room (REMATCH on its
// result menu: the link stands, its success is older than the wait, nothing was armed). A
// success nobody asked for or kept is not taken, and a kept link needs no search of its own.
TEST_F(MatchingWaitTest, ClubSuccessNeedsTheProfileAndItsOwnSearchOrAKeptLink)
{
    struct Case {
        const char* name;
        bool armed;
        bool kept;
        bool profile;
        bool linked;
    };
    const Case cases[] = {
        {"linked with the profile", true, false, true, true},
        {"linked, the profile not come", true, false, false, false},
        {"a success left from an earlier match", false, false, true, false},
        {"the link a club match kept", false, true, true, true},
        {"a kept link whose profile is gone", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        face.kit.script.frames = 4;
        face.kit.playerCount = 2;
        face.kit.profileReceived[1] = c.profile;
        face.kit.script.succeeds = true;
        face.linkKept = c.kept;
        if (c.armed) {
            internetClubMatchingArm();
            face.kit.setRuleChoice(2);
        }
        startScene(SceneId::MenuScreen22);
        untilWaiting();
        InternetMatchingTask* screen = wait();
        ASSERT_TRUE(h.runUntil([&] { return screen->openIndex >= 0 || seq->topId() != 18; }, 200));
        h.frames(5);
        if (c.linked) {
            EXPECT_TRUE(reached({0, 1, 9, 15, 13, 20}));
        } else {
            EXPECT_EQ(screen->openIndex, InternetMatchingTask::kPopupFailed);
            EXPECT_EQ(seq->topId(), 18);
        }
        EXPECT_TRUE(face.calls.empty()) << "the wait searched or cancelled: " << face.calls.front();
        EXPECT_FALSE(internetClubMatchingArmed()) << "each wait takes the mark away";
    }
    face.linkKept = false;
}

// A club match's result menu searching again comes to the wait with no search running and
// no peer (the match's link was left, nothing failed): the wait searches the club area's
// family again instead of explaining a failure, and goes on once that search links.
TEST_F(MatchingWaitTest, AClubWaitReachedWithNoSearchSearchesItsFamilyAgain)
{
    for (const int32_t family : {1, 2}) {
        SCOPED_TRACE(family);
        freshCase();
        clubRuleFamily = family;
        face.kit.lastResult = 0;
        face.kit.script.frames = 40;
        face.kit.script.succeeds = false;
        startScene(SceneId::MenuScreen22);
        untilWaiting();
        InternetMatchingTask* screen = wait();
        ASSERT_TRUE(h.runUntil([&] { return screen->openIndex >= 0 || !face.calls.empty(); }, 100));
        face.linkPeer();  // what the search finds
        ASSERT_TRUE(h.runUntil([&] { return screen->openIndex >= 0 || seq->topId() != 18; }, 400));
        EXPECT_LT(screen->openIndex, 0) << "a notice was opened";
        h.frames(5);
        EXPECT_EQ(face.calls, (std::vector<std::string>{"kind 1", "rule " + std::to_string(family)}));
        EXPECT_TRUE(reached({0, 1, 9, 15, 13, 20})) << "no notice, the standby once the search linked";
        EXPECT_FALSE(internetClubMatchingArmed());
    }
    clubRuleFamily = 1;
}

TEST_F(MatchingWaitTest, AClubWaitWithNoSearchAndNoConnectionStillExplainsAndGoesBack)
{
    // No matching object to search on: the failure notice, then back to the room list.
    freshCase();
    internetMatchingFaceOverride(nullptr);
    startScene(SceneId::MenuScreen22);
    untilWaiting();
    InternetMatchingTask* screen = wait();
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex >= 0; }, 100));
    EXPECT_EQ(screen->openIndex, InternetMatchingTask::kPopupFailed);
    h.frames(30);
    h.press(kDecide);
    ASSERT_TRUE(untilLeft(18));
    EXPECT_TRUE(reached({0, 1, 9, 15, 13}));
    internetMatchingFaceOverride(&face);
}

TEST_F(MatchingWaitTest, AClubSearchStartsAClubKindSearchOfTheFamilyAndArmsTheWait)
{
    freshCase();
    EXPECT_TRUE(internetClubSearchStart(2));
    EXPECT_EQ(face.calls, (std::vector<std::string>{"kind 1", "rule 2"}));
    EXPECT_EQ(face.kit.ruleChoice, 2);
    EXPECT_TRUE(internetClubMatchingArmed());

    // Without a connection there is nothing to search on and nothing is armed.
    freshCase();
    startScene(SceneId::MenuScreen22);  // the wait takes the mark away
    EXPECT_FALSE(internetClubMatchingArmed());
    internetMatchingFaceOverride(nullptr);
    EXPECT_FALSE(internetClubSearchStart(1));
    EXPECT_FALSE(internetClubMatchingArmed());
    internetMatchingFaceOverride(&face);
}

TEST_F(MatchingWaitTest, ClubSearchThatNeverEndsTimesOutAndIsCancelled)
{
    face.kit.script.frames = support::ScriptedBusy::kForever;
    face.kit.script.succeeds = false;
    ASSERT_NO_FATAL_FAILURE(openClubWait(1));
    InternetMatchingTask* screen = wait();
    const uint32_t began = h.frameCount();
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex == InternetMatchingTask::kPopupTimeOut; }, 4000));
    EXPECT_LE(h.frameCount() - began, 3002u) << "the club wait counts its busy frames";
    EXPECT_EQ(face.count("cancel"), 1) << "the search out is called off as the notice opens";
    h.frames(30);
    face.objectBusy = true;  // and the object is at work when the player has read the notice
    h.press(kDecide);
    // The object stays busy for ever: the wait gives it time, but only its bound, and leaves
    // once it has waited as long again; the search it called off is not cancelled twice.
    h.frames(100);
    EXPECT_EQ(seq->topId(), 18);
    ASSERT_TRUE(untilLeft(18, 2 * InternetMatchingTask::kWaitBoundFrames + 100)) << "the wait must end";
    EXPECT_EQ(face.count("cancel"), 1);
    EXPECT_TRUE(reached({0, 1, 9, 15, 13}));
}

TEST_F(MatchingWaitTest, ASearchStillOutWhenThePlayerGivesUpIsCalledOffAtOnce)
{
    // The search ended for a moment (the wait explains it), and the object has started it
    // again by itself: once the player has read the notice it is called off there and then,
    // not left to link the other cabinet to a wait that is leaving.
    face.kit.script.frames = 6;
    face.kit.script.succeeds = false;
    ASSERT_NO_FATAL_FAILURE(openClubWait(1));
    InternetMatchingTask* screen = wait();
    ASSERT_TRUE(h.runUntil([&] { return screen->openIndex >= 0; }, 100));
    face.kit.script.frames = support::ScriptedBusy::kForever;
    face.kit.setRuleChoice(1);
    h.frames(30);
    ASSERT_TRUE(face.isBusy());
    h.press(kDecide);
    h.frames(20);
    EXPECT_EQ(face.count("cancel"), 1);
    ASSERT_TRUE(untilLeft(18, 200));
    EXPECT_TRUE(reached({0, 1, 9, 15, 13}));
}

TEST_F(MatchingWaitTest, ClubWaitingMessageFollowsTheRuleFamily)
{
    startScene(SceneId::MenuScreen22);
    InternetMatchingTask* screen = wait();
    ASSERT_NE(screen, nullptr);
    clubRuleFamily = 1;
    EXPECT_EQ(screen->chooseMessage(), 0);
    clubRuleFamily = 2;
    const uint32_t before = randState;
    EXPECT_EQ(screen->chooseMessage(), 1);
    EXPECT_EQ(randState, before) << "the club's choice draws nothing";
}

} // namespace
} // namespace internet_matching_task_test
