// A club room left standing, with the real matching objects of its cabinet and of the cabinets
// that come to it, linked in process (the link server's part is the test's). The room's link
// ends a session as the real one does: a few frames after it was asked, the lost connection and
// the ended session reported together. The frame steps the network before the tasks.
//
// The room's maker meets a first member, who leaves; the room searches again. A newcomer whose
// meeting is not complete (his profile came, this cabinet's did not reach him) is not taken
// in; a newcomer whose meeting fails that way, the link falling, leaves the room searching,
// and the next cabinet that comes is taken in.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "graphic/Fade.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "online/ArcadePlayState.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "support/FakeMatchingLink.h"
#include "support/FreshCardPlayer.h"
#include "support/MenuHarness.h"
#include "support/ScopedNetworkManager.h"

namespace internet_club_standing_room_test {
namespace {

using support::FakeLink;
using Room = InternetClubStandByTask;
using Member = InternetClubStandByMember;

constexpr int32_t kSeJoined = 76;

// One cabinet: its link end, its matching object and its player's name. A stopped cabinet
// (its process halted) takes no more frames.
struct Cabinet {
    explicit Cabinet(std::u16string name) : name(std::move(name)) {}
    std::u16string name;
    FakeLink link;
    MatchingInet_Win matching{nullptr, &link};
    bool running = false;
};

class StandingRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        support::seatFreshCardPlayer(0, room.name.c_str());  // a guest's play
        menuResumeState = MenuResumeState{};
        fadeLevel = 0.0f;
        clubRuleFamily = 1;
        manager.matching = &room.matching;
        room.link.endFrames = 3;
        room.running = true;
        // Run after this frame's tasks, so for the next frame's.
        h.afterTasks = [this] {
            network();
            if (Room* r = screen()) r->onSceneDraw(r->scenePlayer);
        };
    }
    void TearDown() override
    {
        fadeLevel = 0.0f;
        arcadePlayState.reset();
    }

    // The links' threads, then each running cabinet's matching, its own player at the table (the
    // profile it sends is built from it); block packets on their way to a cabinet whose meeting
    // is to fail are lost. The tasks are the room's cabinet's: its player is at the table again
    // for them.
    void network()
    {
        for (Cabinet* c : {&room, &first, &second, &third}) c->link.step();
        for (Cabinet* c : {&room, &first, &second, &third}) {
            if (!c->running) continue;
            if (c == blocksLostTo)
                std::erase_if(c->link.queue, [](const std::vector<uint8_t>& p) {
                    return p.size() >= 4 &&
                           (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24) == MatchingInet_Win::kBlockMagic;
                });
            seat(*c);
            c->matching.update();
        }
        seat(room);
    }
    static void seat(const Cabinet& c)
    {
        std::memset(playerTable.entries[0].secondName, 0, sizeof playerTable.entries[0].secondName);
        std::memcpy(playerTable.entries[0].secondName, c.name.data(), c.name.size() * sizeof(char16_t));
    }

    Room* screen() const { return seq ? dynamic_cast<Room*>(seq->currentScreen()) : nullptr; }
    bool roomAtRest() const
    {
        Room* r = screen();
        return r && r->inputReady && r->roomState == Room::kRoom && !r->busy && !r->member(1)->isBusy();
    }
    bool showsMember(const Cabinet& c) const
    {
        Room* r = screen();
        return roomAtRest() && r->member(1)->state == Member::kOccupied && std::u16string(r->member(1)->nameText) == c.name &&
               r->allMembersPresent(true);
    }

    // The cabinet chooses a classic room: its search goes out, and once the room's link has a
    // session out too the link server links them, the room's end hosting (each new session starts with
    // nothing waiting, as the real link's does).
    bool comes(Cabinet& c)
    {
        c.running = true;
        c.matching.start();
        c.matching.setMatchKind(MatchingInet_Win::kMatchClub);
        c.matching.setRoomOwner(false);
        c.matching.setRuleChoice(1);
        const bool out = h.runUntil([&] { return !room.link.isEnded() && !room.link.isConnected() && !c.link.isEnded(); }, 300);
        if (!out) return false;
        room.link.queue.clear();
        c.link.queue.clear();
        support::linkFakePair(room.link, c.link);
        return true;
    }

    // The room made and met by its first member, who then leaves; until the room searches.
    void standingRoom()
    {
        ASSERT_TRUE(internetClubSearchStart(1, true));
        currentSceneId = SceneId::MenuScreen22;
        seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
        h.adopt(seq);
        ASSERT_TRUE(comes(first));
        ASSERT_TRUE(h.runUntil([&] { return showsMember(first); }, 600)) << "the first member is in the room";
        first.matching.cancelMatching();
        ASSERT_TRUE(h.runUntil([&] { return screen() && screen()->member(1)->state == Member::kEmpty; }, 600));
        ASSERT_TRUE(h.runUntil([&] { return room.matching.isSearching(); }, 600)) << "the room searches again";
        first.running = false;
        first.link = FakeLink{};
        EXPECT_EQ(screen()->roomState, Room::kRoom);
    }

    // The newcomer comes; his profile reaches the room, the room's never reaches him.
    void halfMet(Cabinet& c)
    {
        blocksLostTo = &c;
        ASSERT_TRUE(comes(c));
        ASSERT_TRUE(h.runUntil([&] { return room.matching.isPeerProfileReceived(); }, 300));
        ASSERT_FALSE(c.matching.isPeerProfileReceived());
    }

    Cabinet room{u"Maker"}, first{u"First"}, second{u"Second"}, third{u"Third"};
    Cabinet* blocksLostTo = nullptr;
    NetworkManager_Win manager;
    support::ScopedNetworkManager scoped{&manager};
    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
};

// The newcomer's panel stays empty, nothing sounds and the start stays dark while he does not
// hold this cabinet's profile; once he does, he is taken in.
TEST_F(StandingRoomTest, ANewcomerIsTakenInOnlyOnceHeHoldsTheRoomsProfileToo)
{
    standingRoom();
    const size_t soundsBefore = h.sounds.size();
    halfMet(second);
    for (int i = 0; i < 120; ++i) {
        h.frame();
        Room* r = screen();
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->member(1)->state, Member::kEmpty) << "frame " << i;
        ASSERT_EQ(std::u16string(r->member(0)->nameText), room.name) << "frame " << i << ": the own panel";
        ASSERT_FALSE(r->allMembersPresent(true)) << "frame " << i << ": no start toward a cabinet still waiting";
    }
    EXPECT_EQ(h.soundCount(kSeJoined, soundsBefore), 0) << "nobody joined";

    blocksLostTo = nullptr;
    ASSERT_TRUE(h.runUntil([&] { return showsMember(second); }, 600)) << "the meeting completes: he is in";
    EXPECT_TRUE(second.matching.isMeetingComplete());
    EXPECT_EQ(h.soundCount(kSeJoined, soundsBefore), 1) << "one join";
    EXPECT_TRUE(screen()->member(1)->isBusy() || screen()->member(1)->state == Member::kOccupied);
}

// The newcomer's cabinet stops after his profile went and before the room's reached him; the
// room's link gives him up. The room still searches, and the next cabinet is taken in.
TEST_F(StandingRoomTest, ANewcomerWhoseMeetingFailsBetweenTheProfilesLeavesTheRoomOpenToTheNext)
{
    standingRoom();
    halfMet(second);
    second.running = false;
    blocksLostTo = nullptr;
    ASSERT_TRUE(h.runUntil([&] { return !room.matching.isSucceeded() && !room.link.isConnected(); }, 1200))
        << "the room's link gives the silent newcomer up";
    h.frames(120);
    Room* r = screen();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->roomState, Room::kRoom);
    EXPECT_EQ(r->member(1)->state, Member::kEmpty);
    EXPECT_TRUE(room.matching.isSearching()) << "a search is out";

    ASSERT_TRUE(comes(third));
    EXPECT_TRUE(h.runUntil([&] { return showsMember(third); }, 600))
        << "the next cabinet is taken in; room searching " << room.matching.isSearching() << ", linked "
        << room.matching.isSucceeded() << ", link connected " << room.link.isConnected();
    EXPECT_TRUE(third.matching.isMeetingComplete());
}

// -- A guest whose room's owner leaves ------------------------------------------------------------
//
// This cabinet chose a room; its owner (a cabinet of the same build, as a bare matching object)
// presses back there. His leave word ends the link a few frames before this cabinet's matching
// lets him go, and all that time the matching still holds both profiles. The panel marked as
// this cabinet's own shows its own player or nobody on every frame, never the owner who left:
// whichever end the link server made the link's host, while the guest stays alone and moves to
// the owner's side, and when a newcomer links before that.

struct OwnerLeaves {
    const char* what;
    bool ownerHostsLink;  // else this cabinet hosts the link, and the owner's word turns it round
    bool newcomerFirst;   // a newcomer links before this cabinet moves to the owner's side
};

class GuestRoomTest : public StandingRoomTest, public ::testing::WithParamInterface<OwnerLeaves> {
protected:
    void SetUp() override
    {
        room.name = u"Guest";
        first.name = u"Owner";
        StandingRoomTest::SetUp();
        h.afterTasks = [this] {
            network();
            if (Room* r = screen()) {
                r->onSceneDraw(r->scenePlayer);
                lookAtOwnPanel(*r);
            }
        };
    }

    static bool markedOwn(const Member& panel)
    {
        const std::string cast = std::to_string(panel.slot + 1) + "p_logo";
        const Flitmark::CastHandle logo = panel.baseLayer ? panel.baseLayer->findCast(cast.c_str()) : Flitmark::CastHandle{};
        const Flitmark::ImageCast* image = Flitmark::asImageCast(logo.get());
        return image && image->cropIndex(0) == 0;
    }
    void lookAtOwnPanel(Room& r)
    {
        ++frame;
        for (int32_t slot = 0; slot < 2; ++slot) {
            const Member* panel = r.member(slot);
            if (!panel || !markedOwn(*panel) || std::u16string(panel->nameText) != first.name) continue;
            if (wrongFrames++ == 0)
                firstWrong = "frame " + std::to_string(frame) + ", slot " + std::to_string(slot) + ", the room's local slot " +
                             std::to_string(r.localIndex);
        }
    }

    // This cabinet chooses a classic room while the owner's search is out; the link server
    // links them. Until the room shows the owner in slot 0 and this cabinet in slot 1.
    void meetOwner(bool ownerHostsLink)
    {
        ASSERT_TRUE(internetClubSearchStart(1, false));
        currentSceneId = SceneId::MenuScreen22;
        seq = static_cast<MainMenuSeq*>(mainMenuSeqCreateScene(nullptr));
        h.adopt(seq);
        first.running = true;
        first.matching.start();
        first.matching.setMatchKind(MatchingInet_Win::kMatchClub);
        first.matching.setRoomOwner(true);
        first.matching.setRuleChoice(1);
        ASSERT_TRUE(h.runUntil([&] { return !room.link.isEnded() && !room.link.isConnected() && !first.link.isEnded(); }, 300));
        room.link.queue.clear();
        first.link.queue.clear();
        if (ownerHostsLink)
            support::linkFakePair(first.link, room.link);
        else
            support::linkFakePair(room.link, first.link);
        ASSERT_TRUE(h.runUntil(
            [&] {
                Room* r = screen();
                return roomAtRest() && !r->member(0)->isBusy() && r->localIndex == 1 &&
                       r->member(0)->state == Member::kOccupied && std::u16string(r->member(0)->nameText) == first.name &&
                       std::u16string(r->member(1)->nameText) == room.name;
            },
            600))
            << "the guest is in the owner's room";
        ASSERT_EQ(wrongFrames, 0) << firstWrong;
    }

    int frame = 0;
    int wrongFrames = 0;
    std::string firstWrong;
};

TEST_P(GuestRoomTest, TheGuestsOwnPanelNeverShowsTheOwnerWhoLeft)
{
    const OwnerLeaves& c = GetParam();
    meetOwner(c.ownerHostsLink);
    Room* r = screen();
    ASSERT_NE(r, nullptr);

    first.matching.cancelMatching();
    ASSERT_TRUE(h.runUntil([&] { return !room.matching.isSucceeded(); }, 600)) << "the guest's matching lets him go";
    first.running = false;
    first.link = FakeLink{};
    if (c.newcomerFirst) {
        ASSERT_TRUE(comes(second));
        ASSERT_EQ(r->localIndex, 1) << "the newcomer links before the guest moves to the owner's side";
        ASSERT_TRUE(h.runUntil([&] { return showsMember(second); }, 600)) << "the newcomer is taken in";
    } else {
        ASSERT_TRUE(h.runUntil(
            [&] {
                return roomAtRest() && !r->member(0)->isBusy() && r->localIndex == 0 && room.matching.isSearching() &&
                       r->member(0)->state == Member::kOccupied && r->member(1)->state == Member::kEmpty;
            },
            600))
            << "the guest waits for a member on the owner's side";
        h.frames(60);
    }
    EXPECT_EQ(wrongFrames, 0) << "a panel marked as the guest's showed the owner who left on " << wrongFrames
                              << " frames; the first: " << firstWrong;
    EXPECT_EQ(r->localIndex, 0) << "the owner's side";
    EXPECT_TRUE(markedOwn(*r->member(0)));
    EXPECT_EQ(std::u16string(r->member(0)->nameText), room.name) << "the guest's own panel";
}

INSTANTIATE_TEST_SUITE_P(
    OwnerAtEitherEndOfTheLink, GuestRoomTest,
    ::testing::Values(OwnerLeaves{"OwnerHostsTheLinkGuestStaysAlone", true, false},
                      OwnerLeaves{"GuestHostsTheLinkGuestStaysAlone", false, false},
                      OwnerLeaves{"OwnerHostsTheLinkANewcomerLinksFirst", true, true},
                      OwnerLeaves{"GuestHostsTheLinkANewcomerLinksFirst", false, true}),
    [](const ::testing::TestParamInfo<OwnerLeaves>& info) { return std::string(info.param.what); });

} // namespace
} // namespace internet_club_standing_room_test
