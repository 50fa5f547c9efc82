// The club room list in the online gallery: tab 0 with its three placeholder rooms and the
// cursor in the list, an empty tab with its message and the info panel without a room, the
// notice of a member who left a standby room, and the entry and a reload kept waiting by the
// online service.

#include "lobby/ClubSelectList.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "runtime/SystemTextTable.h"
#include "runtime/shell/SystemInit.h"
#include "support/OnlineGallery.h"

#include <gtest/gtest.h>

namespace club_room_gallery_test {
namespace {

using support::GalleryRun;

InternetClubSelectTask* roomList(GalleryRun& run)
{
    return dynamic_cast<InternetClubSelectTask*>(run.sequence.currentScreen());
}

// The room list, reached from the main menu's sequence, loaded and at rest.
bool openRoomList(GalleryRun& run)
{
    if (!run.screenTakesInput()) return false;
    run.sequence.requestScreen(13);
    run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
    return run.harness.runUntil(
        [&] {
            InternetClubSelectTask* list = roomList(run);
            return list && list->screenState == InternetClubSelectTask::kIdle && list->openIndex < 0 &&
                   list->inputEnabled && !list->roomList->animating;
        },
        600);
}

bool listAtRest(GalleryRun& run)
{
    return run.harness.runUntil(
        [&] {
            InternetClubSelectTask* list = roomList(run);
            return list && list->screenState == InternetClubSelectTask::kIdle && !list->roomList->animating;
        },
        600);
}

class ClubRoomGalleryTest : public support::OnlineGalleryTest {};

TEST_F(ClubRoomGalleryTest, RoomList)
{
    writeScreens({
        {"club_list",
         MainMenuSeq::kScreenMainMenu,
         {
             {"tab0", [] { clubRuleFamily = 1; },
              [](GalleryRun& run) {
                  if (!openRoomList(run)) return false;
                  run.press(OutgameTask::kButtonDown);
                  run.harness.frames(2);
                  return listAtRest(run) && roomList(run)->listFocus;
              }},
             // The empty-list message is a system text, which the game loads at start-up.
             {"empty_tab",
              [] {
                  clubRuleFamily = 2;
                  systemTextLoad();
              },
              [](GalleryRun& run) {
                  if (!openRoomList(run)) return false;
                  run.press(OutgameTask::kButtonRight);
                  run.harness.frames(2);
                  return listAtRest(run) && roomList(run)->tab == 1 && roomList(run)->emptyTab;
              }},
             // Back from a standby room the other member left: the list says so.
             {"member_left",
              [] {
                  clubRuleFamily = 1;
                  clubMemberLeftNotice = true;
              },
              [](GalleryRun& run) {
                  if (!run.screenTakesInput()) return false;
                  run.sequence.requestScreen(13);
                  run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
                  return run.harness.runUntil(
                      [&] {
                          InternetClubSelectTask* list = roomList(run);
                          return list && list->openIndex == InternetClubSelectTask::kPopupMemberLeft &&
                                 !list->currentPopup()->isAnimating();
                      },
                      900);
              }},
             // The entry while the online service keeps the cabinet waiting: the waiting logo
             // turns in its own place, the lower right, clear of the info panel.
             {"entry_wait", [] { clubRuleFamily = 1; },
              [](GalleryRun& run) {
                  if (!run.screenTakesInput()) return false;
                  support::ScriptedDataStore* store = run.network.scriptedDataStore();
                  if (!store) return false;
                  store->script.frames = support::ScriptedBusy::kForever;
                  store->script.begin();
                  run.sequence.requestScreen(13);
                  run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
                  return run.harness.runUntil(
                      [&] {
                          InternetClubSelectTask* list = roomList(run);
                          return list && list->openIndex == InternetClubSelectTask::kPopupWaiting &&
                                 !list->currentPopup()->isAnimating();
                      },
                      300);
              }},
             // A reload while the online service keeps the cabinet waiting: the rows have
             // played out, the info panel keeps its rule rows, and no popup covers the wait.
             {"reload_wait", [] { clubRuleFamily = 1; },
              [](GalleryRun& run) {
                  if (!openRoomList(run)) return false;
                  run.press(OutgameTask::kButtonKey3);
                  support::ScriptedDataStore* store = run.network.scriptedDataStore();
                  if (!store) return false;
                  store->script.frames = support::ScriptedBusy::kForever;
                  store->script.begin();
                  const auto loading = [&] {
                      InternetClubSelectTask* list = roomList(run);
                      return list && list->screenState == InternetClubSelectTask::kLoading &&
                             !list->roomList->animating;
                  };
                  if (!run.harness.runUntil(loading, 300)) return false;
                  run.harness.frames(60);
                  return loading() && roomList(run)->openIndex < 0;
              }},
         }},
    });
    systemTextFree();
}

} // namespace
} // namespace club_room_gallery_test
