// The club standby room in the menu sequence, frame by frame, reached from the club wait the
// way both cabinets reach it, against the kit's matching object: the buttons of the owner and
// the guest, the exact ready and start messages, the countdown and the hand-over to
// character select with the room's rule family, the unwinding of a start the room does not
// agree on, leaving, the bounded waits, and outside input (user messages, member events).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetStandbyGreeting.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/PopupLayer.h"
#include "menu/RoomRuleTable.h"
#include "online/MatchSettings.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "support/CastRect.h"
#include "support/GuideBarRect.h"
#include "support/MenuHarness.h"
#include "KitMatchingFace.h"
#include "KitStandByMatching.h"

namespace internet_club_stand_by_task_test {
namespace {

using lobby_test::KitMatchingFace;
using lobby_test::KitStandByMatching;
using Room = InternetClubStandByTask;
using Member = InternetClubStandByMember;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDecide = 0x1, kBack = 0x2, kRight = 0x10, kLeft = 0x20;
constexpr int32_t kSeDecide = 72, kSeBack = 73;

class StandByRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
        fadeLevel = 0.0f;
        clubRuleFamily = 1;
        greetingStripPosition = 0;
        // The scene is not drawn here: the room's before-draw step runs as a draw would.
        h.afterTasks = [this] {
            wait.kit.update();
            room.step();
            if (Room* r = screen()) r->onSceneDraw(r->scenePlayer);
            if (seq && (stacks.empty() || stacks.back() != stack())) stacks.push_back(stack());
        };
    }
    void TearDown() override { fadeLevel = 0.0f; }

    // The last case's sequence gone (a table's next case starts afresh).
    void endSequence()
    {
        if (!seq) return;
        TaskBase::kill(seq);
        seq = nullptr;
        h.frame();
    }
    std::vector<int32_t> stack() const { return std::vector<int32_t>(seq->screenStack, seq->screenStack + seq->depth); }
    Room* screen() const { return seq ? dynamic_cast<Room*>(seq->currentScreen()) : nullptr; }
    bool reached(const std::vector<int32_t>& wanted) const
    {
        return std::find(stacks.begin(), stacks.end(), wanted) != stacks.end();
    }
    // The club wait links (this cabinet in slot `local`) and gives its place to the room;
    // until the room's in animation has ended.
    void enterRoom(int local)
    {
        comeIntoRoom(local);
        untilReady();
    }
    // The same until the room is there; what the peer sent before it came is told first.
    void comeIntoRoom(int local, const std::function<void()>& sentBefore = {})
    {
        room.linkTwo(local);
        wait.linkPeer();
        if (sentBefore) sentBefore();
        internetClubMatchingArm();
        wait.kit.setRuleChoice(1);
        wait.kit.script.frames = 2;
        currentSceneId = SceneId::MenuScreen22;
        seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
        h.adopt(seq);
        ASSERT_TRUE(h.runUntil([&] { return screen() != nullptr; }, 400)) << "the wait hands over to the room";
        EXPECT_TRUE(reached({0, 1, 9, 15, 13, 20}));
    }
    void untilReady()
    {
        ASSERT_TRUE(h.runUntil([&] { return screen() && screen()->inputReady && screen()->roomState == Room::kRoom &&
                                            !screen()->busy; }, 300));
        h.frames(30);  // the panels fill
    }
    // The reliable messages the room sent (kind-6 readiness messages among them).
    std::vector<Bytes> reliable() const
    {
        std::vector<Bytes> out;
        for (const auto& m : room.kit.sent)
            if (m.how == support::ScriptedMatching::Sent::Reliable) out.push_back(m.bytes);
        return out;
    }
    bool sentReliable(const Bytes& bytes) const
    {
        const std::vector<Bytes> all = reliable();
        return std::find(all.begin(), all.end(), bytes) != all.end();
    }
    // The peer's readiness message (type, b1, b2, b3), as the matching hands it on.
    void peerReadiness(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3)
    {
        const uint8_t payload[4] = {type, b1, b2, b3};
        room.kit.readiness().receive(1 - room.kit.localIndex, payload, sizeof payload);
    }
    // The owner presses START: until his room waits for the other room's agreement.
    void pressStart()
    {
        Room* r = screen();
        r->pageCursor[0] = Room::kButtonStart;
        h.press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return r->roomState == Room::kAwaitAgreement; }, 120));
    }
    // The owner starts and the peer agrees: until the room counts down. Nothing is counted
    // down before the peer's room has agreed.
    void startAgreed()
    {
        Room* r = screen();
        pressStart();
        EXPECT_FALSE(r->countdownShown) << "a countdown before the other room agreed";
        peerReadiness(3, 0, 0, 0);
        peerReadiness(2, 0, 2, 0);
        ASSERT_TRUE(h.runUntil([&] { return r->countdownShown; }, 120));
        countdownBegan = h.frameCount();
        ASSERT_TRUE(h.runUntil([&] { return r->roomState == Room::kCountingDown; }, 120));
    }
    // The sign that the room waits for the other player stands.
    static bool waitSignStands(const Room* r)
    {
        return r->waitSignShown && r->waitLayer && !r->waitLayer->isHidden() && popupIsCurrent(r->waitLayer, "in");
    }

    uint32_t countdownBegan = 0;
    KitMatchingFace wait;
    KitStandByMatching room;
    std::vector<std::vector<int32_t>> stacks;
    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
};

// -- The room's buttons -------------------------------------------------------------------------

TEST_F(StandByRoomTest, TheGuestReadiesAndWithdrawsThenBackLeavesThroughTheCancellation)
{
    enterRoom(1);
    Room* r = screen();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shownButtonCount, 2) << "a guest has no start button";
    EXPECT_EQ(r->guideCaption, 20);
    EXPECT_EQ(room.count("suspend"), 1);
    EXPECT_TRUE(room.receiveInstalled);
    ASSERT_NE(r->member(0), nullptr);
    ASSERT_NE(r->member(1), nullptr);
    EXPECT_EQ(r->member(0)->state, Member::kOccupied);
    EXPECT_EQ(r->member(1)->state, Member::kOccupied);
    EXPECT_EQ(std::u16string(r->member(0)->nameText), u"Owner");
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();

    // The owner's mark shows on its panel once its readiness message has come.
    peerReadiness(1, 1, 0, 0);
    h.frames(3);
    EXPECT_TRUE(r->member(0)->readyWanted);
    EXPECT_FALSE(r->member(1)->readyWanted);
    peerReadiness(1, 0, 0, 0);
    h.frames(3);
    EXPECT_FALSE(r->member(0)->readyWanted);

    ASSERT_EQ(r->pageCursor[0], Room::kButtonReady);
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return r->ownReady; }, 60));
    ASSERT_TRUE(h.runUntil([&] { return sentReliable({6, 0, 4, 0, 1, 1, 0, 0}); }, 30));
    EXPECT_EQ(room.kit.readiness().findEntry(room.kit.getPlayerId(1))->ready, 1);
    h.frames(20);
    EXPECT_TRUE(r->member(1)->readyWanted) << "the own panel shows the mark";
    EXPECT_EQ(r->logoPattern[Room::kButtonReady], 3);
    EXPECT_EQ(r->roomState, Room::kRoom) << "one ready member starts nothing";

    h.press(kBack);
    EXPECT_FALSE(r->ownReady) << "back first withdraws the ready mark";
    ASSERT_TRUE(h.runUntil([&] { return sentReliable({6, 0, 4, 0, 1, 0, 0, 0}); }, 30));
    EXPECT_EQ(room.count("cancel"), 0);
    EXPECT_EQ(seq->topId(), 20);

    h.press(kBack);
    EXPECT_EQ(h.soundCount(kSeBack), 2);
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() != 20; }, 200));
    EXPECT_EQ(room.count("cancel"), 1);
    EXPECT_TRUE(reached({0, 1, 9, 15, 13}));
    EXPECT_FALSE(room.receiveInstalled) << "the handlers go with the room";
}

TEST_F(StandByRoomTest, TheOwnersStartStaysDarkWhileASlotIsEmpty)
{
    room.kit.profileReceived[1] = false;
    enterRoom(0);
    Room* r = screen();
    room.kit.profileReceived[1] = false;
    r->refreshMembers(false);
    h.frames(40);
    EXPECT_EQ(r->shownButtonCount, 3);
    EXPECT_EQ(r->guideCaption, 22);
    EXPECT_EQ(r->member(1)->state, Member::kEmpty);
    EXPECT_FALSE(r->allMembersPresent(true));
    EXPECT_TRUE(popupIsCurrent(r->buttonLayers[Room::kButtonStart], "loop_black"));
    // The cursor skips the start button, and decide on it is refused.
    r->pageCursor[0] = Room::kButtonReady;
    h.press(kRight);
    EXPECT_EQ(r->pageCursor[0], 0) << "right from ready wraps past the dark start";
    r->pageCursor[0] = Room::kButtonStart;
    const size_t sentBefore = reliable().size();
    h.press(kDecide);
    h.frames(30);
    EXPECT_EQ(r->roomState, Room::kRoom);
    EXPECT_EQ(reliable().size(), sentBefore);

    // The member's profile comes: the start lights and sends the start.
    room.kit.profileReceived[1] = true;
    r->refreshMembers(false);
    ASSERT_TRUE(h.runUntil([&] { return r->allMembersPresent(true); }, 120));
    h.frames(2);
    EXPECT_TRUE(popupIsCurrent(r->buttonLayers[Room::kButtonStart], "loop_off"));
    r->pageCursor[0] = Room::kButtonStart;
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return sentReliable({6, 0, 4, 0, 3, 0, 0, 0}); }, 60));
    EXPECT_EQ(room.kit.readiness().force, 1);
}

TEST_F(StandByRoomTest, AnAgreedStartCountsDownAndEndsTheSequenceWithTheRoomsFamily)
{
    struct Case {
        const char* what;
        uint8_t family;
        int32_t result;
        int32_t rule;
        int presence;
    };
    const Case cases[] = {{"classic", 0, 10, 1, 11}, {"Blaze", 1, 11, 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        endSequence();
        stacks.clear();
        room.calls.clear();
        std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
        room.family = c.family;
        enterRoom(0);
        Room* r = screen();
        startAgreed();
        EXPECT_EQ(room.count("begin"), 1);
        EXPECT_EQ(room.count("members 2"), 1);
        // The countdown shows 5 to 0, 60 frames each, and is gone 361 frames after it began.
        std::vector<int32_t> digits;
        std::vector<int> lengths;
        for (int i = 0; r->countdownShown && i < 400; ++i) {
            if (digits.empty() || digits.back() != r->countdownDigit()) {
                digits.push_back(r->countdownDigit());
                lengths.push_back(0);
            }
            ++lengths.back();
            h.frame();
        }
        EXPECT_EQ(digits, (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
        ASSERT_EQ(lengths.size(), 6u);
        for (size_t k = 1; k < lengths.size(); ++k) EXPECT_EQ(lengths[k], 60) << "digit " << digits[k];
        EXPECT_EQ(h.frameCount() - countdownBegan + 1, 361u) << "frames the countdown shows, its first included";
        EXPECT_EQ(r->inputEnabled, 0) << "input stops at 0";
        ASSERT_TRUE(h.runUntil([&] { return seq->state == MainMenuSeq::kStateEnding || seq->topId() != 20; }, 200));
        EXPECT_EQ(seq->topId(), c.result);
        EXPECT_EQ(joinedRoomRecord.bytes[RoomRecord::kRuleRecordOffset], c.family) << "written before the end";
        EXPECT_EQ(matchSettings.rule, c.rule);
        EXPECT_EQ(presenceStatus.kind, c.presence);
        EXPECT_EQ(presenceStatus.value1, 2);
        EXPECT_FALSE(room.receiveInstalled);
    }
}

// The buttons keep to their row above the guide bar: on no frame of the room's coming in, of
// the owner's countdown and of the room's going out for the match, nor of the guest's greeting
// mode coming and going, is a button that can be seen drawn over the bar.
TEST_F(StandByRoomTest, NoButtonIsDrawnOverTheGuideBar)
{
    for (int local : {0, 1}) {
        SCOPED_TRACE(local == 0 ? "the owner" : "the guest");
        endSequence();
        std::vector<std::string> over;
        int looked = 0;
        const char* when = "coming in";
        const auto before = h.afterTasks;
        h.afterTasks = [&, before] {
            before();
            Room* r = screen();
            const LayoutRect bar = guideBarRect(seq);
            if (!r || !bar.valid) return;
            ++looked;
            for (const Flitmark::LayerHandle& layer : r->buttonLayers)
                for (const std::string& name : seenCastsOver(layer, bar)) over.push_back(std::string(when) + ": " + name);
        };
        enterRoom(local);
        Room* r = screen();
        ASSERT_NE(r, nullptr);
        if (local == 0) {
            // The owner starts; the room counts down and goes out for the match.
            when = "the countdown";
            startAgreed();
            ASSERT_TRUE(h.runUntil([&] { return !r->countdownShown; }, 400));
            when = "going out";
            ASSERT_TRUE(h.runUntil([&] { return seq->state == MainMenuSeq::kStateEnding || seq->topId() != 20; }, 200));
        } else {
            // The guest opens the greeting picker (the row goes) and backs out of it (it comes).
            when = "greeting mode";
            r->pageCursor[0] = Room::kButtonGreeting;
            h.press(kDecide);
            ASSERT_TRUE(h.runUntil([&] { return r->picker() != nullptr; }, 200));
            h.frames(20);
            h.press(kBack);
            ASSERT_TRUE(h.runUntil([&] { return !r->greetingMode && !r->busy && r->picker() == nullptr; }, 200));
            h.frames(20);
        }
        h.afterTasks = before;
        EXPECT_GT(looked, 60);
        EXPECT_TRUE(over.empty()) << over.size() << " times, first " << over.front();
    }
}

TEST_F(StandByRoomTest, TheCountdownStartLoopsEveryButtonWithTheGreetingButtonFocused)
{
    enterRoom(0);
    Room* r = screen();
    startAgreed();
    EXPECT_EQ(r->pageCursor[0], Room::kButtonGreeting);
    // Each button its page-0 loop: the focused greeting lit, the ready button dark while the
    // countdown shows, the start button plain; none is left playing a highlight.
    EXPECT_TRUE(popupIsCurrent(r->buttonLayers[Room::kButtonGreeting], "loop_on"));
    EXPECT_TRUE(popupIsCurrent(r->buttonLayers[Room::kButtonReady], "loop_black"));
    EXPECT_TRUE(popupIsCurrent(r->buttonLayers[Room::kButtonStart], "loop_off"));
}

TEST_F(StandByRoomTest, BackIsRefusedDuringTheCountdownUnlessItWithdrawsAReadyMark)
{
    enterRoom(0);
    Room* r = screen();
    startAgreed();
    ASSERT_TRUE(r->countdownShown);
    const int backs = h.soundCount(kSeBack);
    h.press(kBack);
    h.frames(3);
    EXPECT_EQ(h.soundCount(kSeBack), backs) << "nothing happens, not even the sound";
    EXPECT_EQ(room.count("cancel"), 0);
    EXPECT_EQ(r->leaveReason, Room::kStaying);
    r->ownReady = true;
    h.press(kBack);
    EXPECT_EQ(h.soundCount(kSeBack), backs + 1) << "a ready mark sounds the refusal";
    EXPECT_TRUE(r->ownReady) << "and stays while the countdown runs";
}

TEST_F(StandByRoomTest, AStartTheRoomDoesNotAgreeOnUnwindsToTheRoom)
{
    // The table falls back while the room waits for agreement (8) and while it counts down (9).
    for (int32_t at : {int32_t(Room::kAwaitAgreement), int32_t(Room::kCountingDown)}) {
        SCOPED_TRACE(at);
        endSequence();
        room.calls.clear();
        enterRoom(0);
        Room* r = screen();
        r->pageCursor[0] = Room::kButtonStart;
        h.press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return r->roomState >= Room::kCheckSync; }, 120));
        if (at == Room::kCountingDown) {
            peerReadiness(3, 0, 0, 0);
            peerReadiness(2, 0, 2, 0);
        }
        ASSERT_TRUE(h.runUntil([&] { return r->roomState == at; }, 120));
        NetworkSyncManager& sync = room.kit.readiness();
        sync.force = 0;
        sync.state = NetworkSyncManager::kCollecting;
        ASSERT_TRUE(h.runUntil([&] { return r->roomState == Room::kRoom; }, 120));
        EXPECT_FALSE(r->countdownShown);
        EXPECT_EQ(r->startMark, 0);
        EXPECT_EQ(room.count("clear members"), 1);
        EXPECT_EQ(room.count("end sync"), at == Room::kCountingDown ? 1 : 0);
        EXPECT_EQ(room.count("end match"), at == Room::kCountingDown ? 1 : 0);
        EXPECT_EQ(seq->topId(), 20);
    }
}

// The owner presses START while the member is still on his way into the room (he came from
// his own replay save after a REMATCH, and his room comes up only now): the owner's room
// counts nothing down alone, and the start is agreed once the member's room is there. Both
// rooms then count the whole six seconds down, together, and the member's room shows both
// members while it does (its panels, emptied as it came in, are filled though it never stood
// idle).
TEST_F(StandByRoomTest, AStartBeforeTheMembersRoomCameCountsDownInBothRoomsWithBothMembersShown)
{
    constexpr int kCountdownFrames = 361;
    for (const int local : {0, 1}) {
        SCOPED_TRACE(local == 0 ? "the owner's room" : "the member's room");
        endSequence();
        room.calls.clear();
        Room* r = nullptr;
        if (local == 0) {
            enterRoom(0);
            r = screen();
            pressStart();
            int shown = 0;
            for (int i = 0; i < kCountdownFrames + 60; ++i) {
                h.frame();
                shown += r->countdownShown ? 1 : 0;
            }
            EXPECT_EQ(shown, 0) << "frames a countdown of its own was shown";
            EXPECT_EQ(r->roomState, Room::kAwaitAgreement);
            EXPECT_EQ(seq->topId(), 20) << "nobody agreed: the room stays";
            // The member's room comes and agrees.
            peerReadiness(2, 0, 2, 0);
        } else {
            // The owner's start and his count came while this cabinet was still in the match.
            comeIntoRoom(1, [&] {
                peerReadiness(3, 0, 0, 0);
                peerReadiness(2, 0, 2, 0);
            });
            r = screen();
            ASSERT_NE(r, nullptr);
        }
        ASSERT_TRUE(h.runUntil([&] { return r->roomState == Room::kCountingDown && r->countdownShown; }, 240))
            << "the agreed start counts down";
        const uint32_t agreed = h.frameCount();
        bool bothShown = false;
        while (seq->topId() == 20 && seq->state != MainMenuSeq::kStateEnding && h.frameCount() - agreed < 800) {
            bothShown = bothShown || (r->countdownShown && r->member(0)->state == Member::kOccupied &&
                                      r->member(1)->state == Member::kOccupied && !r->member(0)->isBusy() &&
                                      !r->member(1)->isBusy());
            h.frame();
        }
        EXPECT_TRUE(bothShown) << "both members' panels stood filled during the countdown";
        EXPECT_GE(h.frameCount() - agreed, uint32_t(kCountdownFrames - 60)) << "left without counting down";
        EXPECT_EQ(room.count("begin"), 1);
    }
}

// The owner's START that the member's room has not agreed on (the member is still on his
// replay save after a REMATCH, for as long as he likes): while the member is linked the
// owner's room shows no countdown of its own, says that it waits for the other player, keeps
// its input and does not give the pair up, however long past the bound of an unanswered
// wait. Then the member's room agrees (both count down and play), or the owner leaves by
// back, or the link is lost (the matching empties the table: the room stands open again),
// or the matching reports the member gone while the table still stands (the bound ends the
// wait, as one that nothing answers).
TEST_F(StandByRoomTest, AStartTheLinkedMemberHasNotAgreedOnWaitsWithoutACountdownOfItsOwn)
{
    enum class Then { Agrees, Back, LinkLost, Unanswered };
    struct Case {
        const char* what;
        Then then;
    };
    const Case cases[] = {{"the member agrees", Then::Agrees},
                          {"the owner leaves by back", Then::Back},
                          {"the link is lost", Then::LinkLost},
                          {"the member is gone but the table stands", Then::Unanswered}};
    constexpr int kWaitFrames = Room::kWaitBoundFrames + 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        endSequence();
        room.calls.clear();
        enterRoom(0);
        Room* r = screen();
        ASSERT_NE(r, nullptr);
        pressStart();
        const int backs = h.soundCount(kSeBack);
        if (c.then == Then::Unanswered) {
            // The matching no longer reports the member linked; nothing ever answers.
            room.kit.script.succeeds = false;
            ASSERT_TRUE(h.runUntil([&] { return room.count("cancel") > 0; }, Room::kWaitBoundFrames + 60));
            EXPECT_FALSE(r->countdownShown);
            ASSERT_TRUE(h.runUntil([&] { return seq->topId() != 20; }, 300)) << "left as back leaves";
            continue;
        }
        int countdownFrames = 0, gateShut = 0, signFrom = -1;
        for (int i = 0; i < kWaitFrames; ++i) {
            h.frame();
            countdownFrames += r->countdownShown ? 1 : 0;
            gateShut += r->inputEnabled ? 0 : 1;
            if (signFrom < 0 && waitSignStands(r)) signFrom = i;
        }
        EXPECT_EQ(countdownFrames, 0) << "frames a countdown of its own was shown";
        EXPECT_EQ(gateShut, 0) << "frames the owner's input was shut";
        EXPECT_GE(signFrom, 0) << "the room says that it waits";
        EXPECT_LE(signFrom, Room::kWaitSignFrames + 5) << "frames before it says so";
        EXPECT_TRUE(waitSignStands(r)) << "and still says so";
        EXPECT_EQ(r->roomState, Room::kAwaitAgreement);
        EXPECT_EQ(room.count("cancel"), 0) << "the pair was given up";
        EXPECT_EQ(seq->topId(), 20);
        switch (c.then) {
        case Then::Agrees: {
            peerReadiness(2, 0, 2, 0);
            ASSERT_TRUE(h.runUntil([&] { return r->countdownShown; }, 60));
            EXPECT_EQ(r->countdownDigit(), 5) << "the whole countdown";
            EXPECT_FALSE(r->waitSignShown);
            EXPECT_EQ(room.count("begin"), 1);
            ASSERT_TRUE(h.runUntil([&] { return seq->state == MainMenuSeq::kStateEnding || seq->topId() != 20; }, 500));
            EXPECT_EQ(seq->topId(), 10) << "on to character select";
            break;
        }
        case Then::Back:
            h.press(kBack);
            EXPECT_EQ(h.soundCount(kSeBack), backs + 1);
            ASSERT_TRUE(h.runUntil([&] { return seq->topId() != 20; }, 300));
            EXPECT_EQ(room.count("cancel"), 1);
            EXPECT_EQ(room.count("begin"), 0);
            break;
        case Then::LinkLost:
            // As the matching does when the link goes: the member is let go, the table emptied.
            room.kit.playerCount = 0;
            room.kit.script.succeeds = false;
            room.kit.profileReceived[0] = room.kit.profileReceived[1] = false;
            room.kit.readiness().clear();
            ASSERT_TRUE(h.runUntil([&] { return r->roomState == Room::kRoom; }, 120));
            EXPECT_FALSE(r->countdownShown);
            EXPECT_FALSE(r->waitSignShown);
            EXPECT_EQ(r->startMark, 0);
            EXPECT_EQ(seq->topId(), 20) << "the room stands open for another member";
            EXPECT_EQ(room.count("begin"), 0);
            break;
        case Then::Unanswered: break;
        }
    }
}

// -- Faults -------------------------------------------------------------------------------------

TEST_F(StandByRoomTest, AMatchingThatNeverAnswersEndsTheRoomAsBackDoes)
{
    enterRoom(0);
    Room* r = screen();
    r->pageCursor[0] = Room::kButtonStart;
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return r->roomState >= Room::kStartCountdown; }, 120));
    room.kit.script.left = support::ScriptedBusy::kForever;
    ASSERT_TRUE(h.runUntil([&] { return r->roomState == Room::kBack || r->roomState == Room::kGone; }, 4000));
    room.kit.script = {};
    ASSERT_TRUE(h.runUntil([&] { return seq->topId() != 20; }, 300));
    EXPECT_GE(room.count("cancel"), 1);
    EXPECT_TRUE(reached({0, 1, 9, 15, 13}));
}

// The other member goes (the link drops, or he leaves the room): the room stays open for the
// one who remains, who may wait or leave by back. The matching then forgets every player's
// profile, the own one too, and the one who stays owns the room: whether it made the room or
// was its guest, its own panel (its own name, its own logo) stands on the owner's side, slot
// 0, with the owner's buttons, and the other side is empty and shows the waiting plate (the
// "sankauketuke" entry, in and then looping), as in the room of an owner whose guest left.
TEST_F(StandByRoomTest, AMemberWhoGoesLeavesTheOneWhoStaysOnTheOwnersSideWaitingForAMember)
{
    for (int local : {0, 1}) {
        SCOPED_TRACE(local == 0 ? "the owner stays" : "the guest stays");
        endSequence();
        enterRoom(local);
        Room* r = screen();
        ASSERT_NE(r, nullptr);
        const int other = 1 - local;
        ASSERT_EQ(r->member(other)->state, Member::kOccupied);
        ASSERT_EQ(r->member(local)->state, Member::kOccupied);
        const std::u16string ownName = r->member(local)->nameText;
        ASSERT_FALSE(ownName.empty());
        room.kit.playerCount = 0;
        room.kit.script.succeeds = false;
        room.kit.profileReceived[0] = room.kit.profileReceived[1] = false;
        ASSERT_TRUE(h.runUntil(
            [&] {
                return screen() != r || (r->roomState == Room::kRoom && r->member(1)->state == Member::kEmpty &&
                                         !r->member(0)->isBusy() && !r->member(1)->isBusy());
            },
            300));
        ASSERT_EQ(screen(), r) << "the room is still there";
        h.frames(400);
        ASSERT_EQ(screen(), r) << "the room is still there";
        EXPECT_EQ(seq->topId(), 20);
        EXPECT_EQ(r->roomState, Room::kRoom);
        EXPECT_EQ(room.count("cancel"), 0);
        EXPECT_EQ(r->localIndex, 0) << "the owner's side";
        EXPECT_EQ(r->member(0)->state, Member::kOccupied) << "the own panel";
        EXPECT_EQ(std::u16string(r->member(0)->nameText), ownName);
        const Flitmark::CastHandle logo = flitFindCast(r->member(0)->baseLayer, "1p_logo");
        ASSERT_NE(Flitmark::asImageCast(logo.get()), nullptr);
        EXPECT_EQ(Flitmark::asImageCast(logo.get())->cropIndex(0), 0) << "the own logo (\"YOU\")";
        EXPECT_EQ(r->member(1)->state, Member::kEmpty);
        EXPECT_EQ(std::u16string(r->member(1)->nameText), u"");
        const Flitmark::LayerHandle& waiting = r->member(1)->entryLayer;
        ASSERT_TRUE(waiting);
        EXPECT_FALSE(waiting->isHidden());
        EXPECT_TRUE(popupIsCurrent(waiting, "loop")) << "the waiting plate stands";
        EXPECT_TRUE(r->member(0)->entryLayer->isHidden()) << "the owner's slot has none";
        EXPECT_EQ(r->shownButtonCount, 3) << "the owner's buttons";
        EXPECT_FALSE(r->allMembersPresent(true)) << "nobody to start with";
        EXPECT_FALSE(clubMemberLeftNotice);
        // Back still leaves.
        h.press(kBack);
        ASSERT_TRUE(h.runUntil([&] { return seq->topId() != 20; }, 300));
        EXPECT_EQ(room.count("cancel"), 1);
        room.calls.clear();
    }
}

// A room left standing searches the club area of its family again, once the matching has let
// the member go, and keeps that one search out. A cabinet that comes is taken in once the two
// hold each other's profile: its panel fills, this cabinet (the room's owner, so the host of
// the new link) gets the start button, the own ready mark is sent to him and the room can
// start again.
TEST_F(StandByRoomTest, ARoomLeftStandingSearchesForAMemberAndTakesTheNextOneIn)
{
    for (int local : {0, 1}) {
        SCOPED_TRACE(local == 0 ? "the owner stays" : "the guest stays");
        endSequence();
        room.calls.clear();
        enterRoom(local);
        Room* r = screen();
        ASSERT_NE(r, nullptr);
        const MatchProfile own = room.kit.profiles[local];
        r->pageCursor[0] = Room::kButtonReady;
        h.press(kDecide);
        ASSERT_TRUE(h.runUntil([&] { return r->ownReady; }, 60));
        h.frames(20);
        EXPECT_EQ(room.count("search 1"), 0) << "a room with its member searches for nobody";

        // The matching gives the member up; a cabinet that chose a room of the family links
        // (this one owns its room and hosts), and the room is to show him in slot 1.
        auto memberGone = [&] {
            room.kit.script.succeeds = false;
            room.kit.playerCount = 0;
            room.kit.profileReceived[0] = room.kit.profileReceived[1] = false;
            room.kit.readiness().clear();
        };
        auto newcomerLinks = [&](const std::u16string& name) {
            room.linkTwo(0);
            room.kit.profiles[0] = own;
            std::memset(room.kit.profiles[1].name, 0, sizeof room.kit.profiles[1].name);
            std::memcpy(room.kit.profiles[1].name, name.c_str(), name.size() * sizeof(char16_t));
        };
        auto linkNewcomer = [&](const std::u16string& name) {
            newcomerLinks(name);
            return h.runUntil([&] {
                return r->member(1)->state == Member::kOccupied && std::u16string(r->member(1)->nameText) == name &&
                       !r->member(1)->isBusy();
            }, 300);
        };
        memberGone();
        ASSERT_TRUE(h.runUntil([&] { return room.count("search 1") == 1; }, 300)) << "a classic room searches";
        h.frames(300);
        EXPECT_EQ(room.count("search 1"), 1) << "one search, kept out";
        EXPECT_EQ(room.count("cancel"), 0);
        ASSERT_EQ(screen(), r);
        EXPECT_EQ(r->roomState, Room::kRoom);
        EXPECT_EQ(r->member(1)->state, Member::kEmpty) << "the own panel stands on the owner's side";

        // A newcomer whose profile came but who does not hold this cabinet's yet is not in
        // the room; his link falls then, and the matching searches again by itself: the room
        // leaves that search to run.
        size_t soundsBefore = h.sounds.size();
        newcomerLinks(u"Hurried");
        room.meetingComplete = false;
        for (int i = 0; i < 60; ++i) {
            h.frame();
            ASSERT_EQ(r->member(1)->state, Member::kEmpty) << "frame " << i;
            ASSERT_EQ(std::u16string(r->member(0)->nameText), std::u16string(own.name)) << "frame " << i;
            ASSERT_FALSE(r->allMembersPresent(true)) << "frame " << i << ": no start toward him";
        }
        EXPECT_EQ(h.soundCount(76, soundsBefore), 0) << "nobody joined";
        memberGone();
        room.searching = true;
        h.frames(60);
        EXPECT_EQ(room.count("search 1"), 1) << "the matching's own search is not asked for again";

        room.kit.sent.clear();
        soundsBefore = h.sounds.size();
        ASSERT_TRUE(linkNewcomer(u"Newcomer"));
        EXPECT_EQ(r->localIndex, 0);
        EXPECT_EQ(std::u16string(r->member(0)->nameText), std::u16string(own.name)) << "the own panel, in the host's slot";
        EXPECT_EQ(r->shownButtonCount, 3) << "the owner's start button";
        ASSERT_TRUE(h.runUntil([&] { return sentReliable({6, 0, 4, 0, 1, 1, 0, 0}); }, 30)) << "the own ready mark goes to him";
        EXPECT_EQ(room.kit.readiness().findEntry(room.kit.getPlayerId(0))->ready, 1);
        EXPECT_GE(h.soundCount(76, soundsBefore), 1) << "the join sounds";
        h.frames(20);
        EXPECT_TRUE(r->allMembersPresent(true));
        EXPECT_EQ(room.count("search 1"), 1);

        // The matching lets him go: the room asks for its own search again and takes the
        // next one in.
        memberGone();
        ASSERT_TRUE(h.runUntil([&] { return r->member(1)->state == Member::kEmpty; }, 300));
        ASSERT_TRUE(h.runUntil([&] { return room.count("search 1") == 2; }, 300)) << "the room's own search again";
        EXPECT_TRUE(linkNewcomer(u"Second")) << "the next one is taken in";
    }
}

// A member-left event empties the panels from its slot on and moves the room to its
// member-left state at once, with the leave flag set.
TEST_F(StandByRoomTest, AMemberLeftEventEmptiesThePanelAndEntersTheMemberLeftState)
{
    enterRoom(0);
    Room* r = screen();
    ASSERT_TRUE(h.runUntil([&] { return !r->member(1)->isBusy(); }, 200));
    r->pageCursor[0] = Room::kButtonStart;
    MatchProfile profile = {};
    ASSERT_TRUE(room.memberEvent(1, 1, profile));
    EXPECT_EQ(r->roomState, Room::kMemberLeft);
    EXPECT_EQ(r->leaveFlags & 1, 1);
    EXPECT_EQ(r->member(1)->state, Member::kEmpty);
    EXPECT_EQ(r->pageCursor[0], Room::kButtonReady) << "off the start button";
    EXPECT_EQ(r->firstChangedSlot, 1);
}

// -- Outside input ------------------------------------------------------------------------------

Bytes greetingMessage(uint32_t first, uint32_t second, uint8_t mark = 1, size_t length = 16)
{
    Bytes b(length, 0);
    if (length >= 8) {
        std::memcpy(b.data(), &first, 4);
        std::memcpy(b.data() + 4, &second, 4);
    }
    if (length > 12) b[12] = mark;
    return b;
}

TEST_F(StandByRoomTest, HostilePayloadsChangeNothing)
{
    enterRoom(0);
    Room* r = screen();
    struct Case {
        const char* what;
        int sender;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", 1, {}},
        {"15 bytes", 1, greetingMessage(0, 3, 1, 15)},
        {"17 bytes", 1, greetingMessage(0, 3, 1, 17)},
        {"4096 bytes", 1, greetingMessage(0, 3, 1, 4096)},
        {"from the local slot", 0, greetingMessage(0, 3)},
        {"from slot 3 of 2", 3, greetingMessage(0, 3)},
        {"from slot -1", -1, greetingMessage(0, 3)},
        {"byte-order mark 7", 1, greetingMessage(0, 3, 7)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(room.kit.deliver(c.sender, c.bytes)) << c.what;
        h.frame();
        for (int slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(r->member(slot)->shownGreeting, -1) << c.what;
            EXPECT_EQ(r->member(slot)->phase, Member::kPhaseIdle) << c.what;
        }
        EXPECT_EQ(r->greetingTextures[0], nullptr) << c.what;
        EXPECT_EQ(r->greetingTextures[1], nullptr) << c.what;
    }
    // Member events past the count, and more than the queue holds, change nothing either.
    MatchProfile profile = {};
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(room.memberEvent(0, 2 + i % 5, profile));
    EXPECT_EQ(r->eventCount, 0);
    for (int i = 0; i < 40; ++i) room.memberEvent(i % 2, i % 2, profile);
    EXPECT_LE(r->eventCount, 2) << "the newest event per slot";
}

TEST_F(StandByRoomTest, AGreetingFromThePeerShowsOnItsPanelAndOddIdsShowTheFirstBalloon)
{
    enterRoom(0);
    Room* r = screen();
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t shown;
        bool characterHidden;
    };
    const std::vector<Case> cases = {
        {"greeting 3", greetingMessage(0, 3 + 1), 3, false},
        {"the other byte order", {0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}, 7, false},
        {"category 5", greetingMessage(0, (5u << 16 | 2) + 1), int32_t(5u << 16 | 2), true},
        {"number 15", greetingMessage(0, 15 + 1), 15, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(h.runUntil([&] { return !r->member(1)->isBusy(); }, 400)) << c.what;
        ASSERT_TRUE(room.kit.deliver(1, c.bytes));
        EXPECT_EQ(r->member(1)->shownGreeting, c.shown) << c.what;
        EXPECT_NE(r->greetingTextures[1], nullptr) << c.what;
        Flitmark::CastHandle chara = r->member(1)->baseLayer->findCast("2p_chara");
        ASSERT_TRUE(chara);
        EXPECT_EQ(chara->isHidden(), c.characterHidden) << c.what;
        ASSERT_TRUE(h.runUntil([&] { return r->member(1)->balloon.running(); }, 60)) << c.what;
        h.frames(5);
        r->member(1)->balloon.stop();
        r->member(1)->phase = Member::kPhaseIdle;
        r->member(1)->setCharacterHidden(false);
    }
}

TEST_F(StandByRoomTest, AGreetingChosenInThePickerShowsOnTheOwnPanelAndIsSent)
{
    enterRoom(1);
    Room* r = screen();
    r->pageCursor[0] = Room::kButtonGreeting;
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return r->picker() != nullptr; }, 120));
    InternetStandbyGreeting* picker = r->picker();
    ASSERT_TRUE(h.runUntil([&] { return picker->pickerState() == InternetStandbyGreeting::kChoose; }, 200));
    EXPECT_EQ(r->inputEnabled, 0) << "the room waits while the picker is open";
    picker->cursor = 6;
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return r->picker() == nullptr; }, 200));
    EXPECT_EQ(r->member(1)->shownGreeting, 6);
    EXPECT_EQ(r->ownLastGreeting, 6);
    ASSERT_TRUE(h.runUntil([&] { return !room.userSent.empty(); }, 60));
    EXPECT_EQ(room.userSent.back(), greetingMessage(0, 7));
    EXPECT_FALSE(r->greetingMode);
    ASSERT_TRUE(h.runUntil([&] { return r->inputEnabled && !r->busy; }, 120));
    EXPECT_EQ(r->page, 0);
}

TEST_F(StandByRoomTest, BackingOutOfThePickerLeavesGreetingModeWithoutLeavingTheRoom)
{
    enterRoom(1);
    Room* r = screen();
    r->pageCursor[0] = Room::kButtonGreeting;
    h.press(kDecide);
    ASSERT_TRUE(h.runUntil([&] { return r->picker() != nullptr; }, 120));
    EXPECT_TRUE(r->greetingMode);
    InternetStandbyGreeting* picker = r->picker();
    ASSERT_TRUE(h.runUntil([&] { return picker->pickerState() == InternetStandbyGreeting::kChoose; }, 200));
    h.press(kBack);
    ASSERT_TRUE(h.runUntil([&] { return r->picker() == nullptr; }, 200));
    EXPECT_FALSE(r->greetingMode);
    EXPECT_EQ(r->member(1)->shownGreeting, -1);
    ASSERT_TRUE(h.runUntil([&] { return r->inputEnabled && !r->busy; }, 120));
    h.frames(30);
    EXPECT_EQ(seq->topId(), 20);
    EXPECT_EQ(room.count("cancel"), 0);
    EXPECT_TRUE(room.userSent.empty());
    EXPECT_FALSE(r->buttonLayers[0]->isHidden()) << "the buttons are back";
}

// On the greeting strip a wrap of the cursor scrolls the strip: the buttons still take their
// on and off looks and the move sounds, but no press waits on the focused button.
TEST_F(StandByRoomTest, AWrapOfTheGreetingStripHighlightsAndSoundsWithoutAPress)
{
    enterRoom(1);
    Room* r = screen();
    ASSERT_EQ(r->shownButtonCount, 2);
    r->page = 1;
    r->firstThumbnail = 0;
    r->pageCursor[1] = 1;
    popupPlay(r->buttonLayers[1], "loop_on");
    popupPlay(r->buttonLayers[0], "loop_off");
    const int sounds = h.soundCount(75);
    EXPECT_FALSE(r->onCursorMoved(4));
    EXPECT_EQ(r->pageCursor[1], 0);
    EXPECT_EQ(r->firstThumbnail, 2) << "scrolled by the button count";
    EXPECT_TRUE(popupIsCurrent(r->buttonLayers[0], "on"));
    EXPECT_TRUE(popupIsCurrent(r->buttonLayers[1], "off"));
    EXPECT_EQ(h.soundCount(75), sounds + 1);
    // The strip's arrow waits for its own press; the focused button has none.
    EXPECT_FALSE(r->pressPending && r->pressValue == Room::kPressHighlight) << "no highlight press on a wrap";
    // An ordinary move on the strip queues its press.
    EXPECT_FALSE(r->onCursorMoved(4));
    EXPECT_EQ(r->pageCursor[1], 1);
    EXPECT_TRUE(r->pressPending && r->pressValue == Room::kPressHighlight);
    EXPECT_EQ(h.soundCount(75), sounds + 2);
}

// A room with a key shows it as typed on the cabinet that made it, in its code page.
TEST_F(StandByRoomTest, TheRoomKeyIsReadInTheCabinetsCodePage)
{
    room.roomKey = {0x82, 0xA0, 0x82, 0xA2, '7', 0xB1, 'K', 0x00};
    enterRoom(0);
    Room* r = screen();
    EXPECT_EQ(std::u16string(r->keyWide), u"\u3042\u30447\uFF71K");
    ASSERT_TRUE(r->keyCast);
    EXPECT_FALSE(r->keyCast->isHidden());
}

TEST_F(StandByRoomTest, AnEmptyGreetingListLeavesTheStripEmptyWithoutDividingByIt)
{
    enterRoom(0);
    Room* r = screen();
    r->greetingCount = 0;
    r->firstThumbnail = 0;
    r->loadThumbnails();
    for (int i = 0; i < Room::kThumbnails; ++i) EXPECT_NE(r->thumbnailTextures[i], nullptr) << "an empty picture";
    r->scrollThumbnails(true, 2);
    r->scrollThumbnails(false, 2);
    EXPECT_EQ(r->firstThumbnail, 0);
    h.frames(5);
}

} // namespace
} // namespace internet_club_stand_by_task_test
