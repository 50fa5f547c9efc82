// The club standby room's gallery pictures: the room of two with both panels, a greeting
// balloon, both ready marks and the countdown; the owner's room after START while the other
// room has not agreed yet, waiting for the other player; the four-player layout with three
// members; and the greeting picker over the room.

#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetStandbyGreeting.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/StandbyPanelParts.h"
#include "support/OnlineGallery.h"
#include "KitMatchingFace.h"
#include "KitStandByMatching.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace club_stand_by_gallery_test {
namespace {

using lobby_test::KitStandByMatching;
using support::GalleryRun;
using support::GalleryScreen;
using support::GalleryState;
using Room = InternetClubStandByTask;

constexpr uint32_t kDecide = 0x1, kRight = 0x10;

// The kits of the state being drawn: made before the club wait is built, stepped every frame.
// The wait links at once and gives its place to the room, as on both cabinets.
std::shared_ptr<KitStandByMatching> kit;
std::shared_ptr<lobby_test::KitMatchingFace> waitKit;

void linkPlayers(int count, uint8_t family)
{
    kit.reset();
    waitKit.reset();
    waitKit = std::make_shared<lobby_test::KitMatchingFace>();
    waitKit->linkPeer();
    waitKit->kit.script.frames = 2;
    internetClubMatchingArm();
    waitKit->kit.setRuleChoice(family + 1);
    clubRuleFamily = family + 1;
    kit = std::make_shared<KitStandByMatching>();
    kit->linkTwo(0);
    kit->family = family;
    const char16_t* names[] = {u"Mirela", u"Tobias Kettering", u"Yun", u"Abernathy-Lockwood"};
    kit->kit.playerCount = count;
    for (int slot = 0; slot < count; ++slot) {
        MatchProfile& p = kit->kit.profiles[slot];
        std::memset(&p, 0, sizeof p);
        for (int i = 0; names[slot][i] && i < MatchProfile::kNameUnits - 1; ++i) p.name[i] = names[slot][i];
        p.character = static_cast<uint8_t>(3 + 5 * slot);
        p.rank = static_cast<uint8_t>(slot * 7);
        p.prefecture = static_cast<uint8_t>(5 + slot * 9);
        p.rating = static_cast<uint16_t>(1850 + 137 * slot);
        p.topBit = slot == 1;
        p.bestTier = static_cast<uint8_t>(slot + 2);
        kit->kit.profileReceived[slot] = true;
        kit->kit.latency[slot] = slot == 0 ? 0 : 90000 * slot;
        kit->kit.readiness().addPlayer(kit->kit.getPlayerId(slot));
    }
    kit->kit.readiness().target = count;
}

Room* roomReady(GalleryRun& run)
{
    // The frames run here are not drawn: the room's before-draw step runs as a draw would.
    run.harness.afterTasks = [before = run.harness.afterTasks, &run] {
        if (waitKit) waitKit->kit.update();
        if (kit) kit->step();
        if (before) before();
        if (auto* shown = dynamic_cast<Room*>(run.sequence.currentScreen())) shown->onSceneDraw(shown->scenePlayer);
    };
    Room* room = nullptr;
    const bool ready = run.harness.runUntil(
        [&] {
            room = dynamic_cast<Room*>(run.sequence.currentScreen());
            return room && room->inputReady && room->roomState == Room::kRoom && !room->busy;
        },
        600);
    if (!ready) {
        return nullptr;
    }
    run.harness.frames(40);
    return room;
}

void greet(int sender, uint32_t greeting)
{
    standby::Message message;
    message.second = greeting + 1;
    uint8_t bytes[standby::kMessageSize];
    standby::writeMessage(message, bytes);
    kit->kit.deliver(sender, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

std::vector<GalleryScreen> screens()
{
    return {
        {"club_standby",
         22,
         {
             {"room_2p", [] { linkPlayers(2, 0); },
              [](GalleryRun& run) {
                  Room* room = roomReady(run);
                  if (!room) return false;
                  greet(1, 4);
                  // Both members ready: the rooms agree to start and count down.
                  const uint8_t ready[4] = {1, 1, 0, 0};
                  kit->kit.readiness().receive(1, ready, sizeof ready);
                  room->pageCursor[0] = Room::kButtonReady;
                  run.press(kDecide);
                  const uint8_t agreed[4] = {2, 0, 2, 0};
                  kit->kit.readiness().receive(1, agreed, sizeof agreed);
                  if (!run.harness.runUntil([&] { return room->countdownShown; }, 200)) return false;
                  run.harness.frames(20);
                  return true;
              }},
             {"room_2p_waiting", [] { linkPlayers(2, 0); },
              [](GalleryRun& run) {
                  Room* room = roomReady(run);
                  if (!room) return false;
                  // START (right from READY), and the other room never agrees (he is still on
                  // his replay save).
                  run.press(kRight);
                  run.harness.frames(20);
                  if (room->pageCursor[0] != Room::kButtonStart) return false;
                  run.press(kDecide);
                  if (!run.harness.runUntil([&] { return room->waitSignShown; }, 200)) return false;
                  run.harness.frames(20);
                  return !room->countdownShown;
              }},
             {"room_4p_three", [] { linkPlayers(3, 1); },
              [](GalleryRun& run) {
                  Room* room = roomReady(run);
                  if (!room) return false;
                  greet(2, 9);
                  const uint8_t ready[4] = {1, 1, 0, 0};
                  kit->kit.readiness().receive(1, ready, sizeof ready);
                  return run.harness.runUntil([&] { return room->member(1)->readyWanted; }, 60);
              }},
             {"picker", [] { linkPlayers(2, 0); },
              [](GalleryRun& run) {
                  Room* room = roomReady(run);
                  if (!room) return false;
                  room->pageCursor[0] = Room::kButtonGreeting;
                  run.press(kDecide);
                  if (!run.harness.runUntil([&] { return room->picker() != nullptr; }, 200)) return false;
                  InternetStandbyGreeting* picker = room->picker();
                  return run.harness.runUntil(
                      [&] { return picker->pickerState() == InternetStandbyGreeting::kChoose; }, 200);
              }},
         }},
    };
}

class ClubStandByGallery : public support::OnlineGalleryTest {
protected:
    void TearDown() override
    {
        kit.reset();
        waitKit.reset();
    }
};

TEST_F(ClubStandByGallery, TheRoomAndThePickerAreDrawn) { writeScreens(screens()); }

} // namespace
} // namespace club_stand_by_gallery_test
