// The club room list in the online gallery: tab 0 with its three placeholder rooms and the
// cursor in the list, an empty tab with its message and the info panel without a room, the
// notice of a member who left a standby room, and the entry and a reload kept waiting by the
// online service.

#include "graphic/Flitmark/Layer.h"
#include "lobby/ClubSelectList.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetMenuStatics.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "runtime/SystemTextTable.h"
#include "runtime/shell/SystemInit.h"
#include "support/OnlineGallery.h"
#include "support/WrittenText.h"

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

// Each room's name is drawn by its row's text control on the row's "list_sysfont0", in the
// system font, from the left edge of the name's box and in the middle of its height. The box
// is the row's own: 600 wide from 400 units left of the row's centre, its middle 22 units
// below the centre, scaled with the row (the cursor row grows).
void expectRoomNamesInTheirBoxes(ClubSelectList& list)
{
    constexpr float kBoxLeft = -400.0f, kBoxMiddle = 22.0f;
    const std::u16string names[3] = {u"abc", u"いいい", u"ううう"};
    for (int32_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        const SystemTextControl& control = list.rowTexts[v];
        ASSERT_TRUE(control.cast) << "the name is not on the row's text control";
        EXPECT_EQ(std::string(control.cast->getName()), "list_sysfont0");
        EXPECT_EQ(control.cast.get(), list.rowLayers[v]->findCast("list_sysfont0").get());
        ASSERT_EQ(writtenText(control.text), names[v]);
        // The row's panel stands on the row's centre and takes the row's scale.
        TextCastParameter row;
        row.readFromCast(list.rowLayers[v]->findCast("list_panel0"));
        ASSERT_GT(row.scaleX, 0.9f);
        const float left = row.x + kBoxLeft * row.scaleX;
        const float middle = row.y + kBoxMiddle * row.scaleY;
        const LayoutRect drawn = writtenExtent(control.text);
        ASSERT_TRUE(drawn.valid);
        EXPECT_GE(drawn.left, left - 1.0f) << drawn;
        EXPECT_LE(drawn.left, left + 8.0f) << drawn << " a glyph's bearing from " << left;
        EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0f, middle, 3.0f) << drawn;
    }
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
              },
              [](GalleryRun& run) { expectRoomNamesInTheirBoxes(*roomList(run)->roomList); }},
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
