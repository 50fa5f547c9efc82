// The online screen gallery of the top menu, the club pre-screen and the matching waits (the
// frame and the other screens' galleries: support/OnlineGallery.h).

#include "graphic/Fade.h"
#include "lobby/InternetClubMatchingTask.h"
#include "lobby/InternetClubPrevTask.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/InternetMenuTask.h"
#include "lobby/KitMatchingFace.h"
#include "menu/InternetMenuPopupWithYesOrNo.h"
#include "menu/InternetTopMenuMemory.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "runtime/PlayerTable.h"
#include "support/OnlineGallery.h"
#include "support/QuestionButtons.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace online_gallery_test {
namespace {

using support::GalleryRun;
using support::GalleryScreen;
using support::GalleryState;

// The club pre-screen, built on the main menu's sequence.
bool openClubPrev(GalleryRun& run)
{
    if (!run.screenTakesInput()) return false;
    run.sequence.requestScreen(15);
    run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
    if (!run.harness.runUntil([&] { return dynamic_cast<InternetClubPrevTask*>(run.sequence.currentScreen()); }, 20))
        return false;
    return run.harness.runUntil(
        [&] {
            auto* prev = dynamic_cast<InternetClubPrevTask*>(run.sequence.currentScreen());
            return prev && prev->inputEnabled && prev->transition == -1;
        },
        240);
}

// A wait screen whose search never ends: the kit's matching object, busy for ever, stands in
// for the network manager's while the harness lives.
bool waitWithEndlessSearch(GalleryRun& run, int32_t rule)
{
    auto face = std::make_shared<lobby_test::KitMatchingFace>();
    face->kit.script.frames = support::ScriptedBusy::kForever;
    face->kit.setRuleChoice(rule);
    run.harness.afterTasks = [face, before = run.harness.afterTasks] {
        face->kit.update();
        if (before) before();
    };
    return run.harness.runUntil(
        [&] {
            auto* wait = dynamic_cast<InternetMatchingTask*>(run.sequence.currentScreen());
            return wait && wait->matchingState != 0;
        },
        240);
}

// The online top menu's player: home region known or not, notice seen or not. A sequence
// that opens on the top menu starts it on its first panel.
void onlineTopPlayer(bool homeKnown, bool noticeSeen)
{
    playerTable.entries[0].game.profileFlags = homeKnown ? 1u << 8 : 0u;
    uint32_t& notices = playerTable.entries[0].game.noticeBits;
    notices = noticeSeen ? notices | InternetMenuTask::kNoticeBit : notices & ~InternetMenuTask::kNoticeBit;
}

InternetMenuTask* onlineTop(GalleryRun& run) { return dynamic_cast<InternetMenuTask*>(run.sequence.currentScreen()); }

// The service goes down before the menu enters, so the menu connects; the frame loop's
// update of the manager runs with the frames.
void onlineTopReconnect(GalleryRun& run)
{
    run.network.disconnect();
    for (int i = 0; i < 10 && !run.network.isIdle(); ++i) run.network.update();
    std::function<void()> draw = run.harness.afterTasks;
    run.harness.afterTasks = [&run, draw] {
        run.network.update();
        if (draw) draw();
    };
}

bool onlineTopIdle(GalleryRun& run)
{
    return run.harness.runUntil(
        [&] {
            InternetMenuTask* menu = onlineTop(run);
            return menu && menu->state == OutgameTask::kStateInput && menu->openIndex < 0 && menu->inputEnabled &&
                   !menu->pressPending;
        },
        600);
}

bool onlineTopPopup(GalleryRun& run, int32_t index)
{
    return run.harness.runUntil(
        [&] {
            InternetMenuTask* menu = onlineTop(run);
            return menu && menu->openIndex == index && menu->popupEntered && !menu->currentPopup()->animating;
        },
        600);
}

// The disconnect question's button under the cursor stands out by its fill.
void cursorButtonStandsOut(GalleryRun& run)
{
    InternetMenuTask* menu = onlineTop(run);
    expectCursorButtonStandsOut(menu ? dynamic_cast<InternetMenuPopupWithYesOrNo*>(menu->currentPopup()) : nullptr);
}

std::vector<GalleryScreen> galleryScreens()
{
    return {
        {"main_menu",
         MainMenuSeq::kScreenMainMenu,
         {
             {"ready", {}, [](GalleryRun& run) { return run.screenTakesInput(); }},
             // The online panel chosen: the question before going online.
             {"online_confirm",
              [] {
                  menuResumeState.cursor = MainMenuTask::kPanelOnline;
                  mainMenuStartCursorRequest = 1;
              },
              [](GalleryRun& run) {
                  if (!run.screenTakesInput()) return false;
                  run.harness.frames(30);
                  run.press(OutgameTask::kButtonDecide);
                  // The question is asked on the main menu itself.
                  run.harness.frames(30);
                  return run.sequence.topId() == MainMenuSeq::kScreenMainMenu;
              }},
         }},
        // The club pre-screen, reached from the main menu's sequence, and its hint.
        {"club_prev",
         MainMenuSeq::kScreenMainMenu,
         {
             {"ready",
              [] {
                  clubRuleFamily = 1;
                  playerTable.entries[0].game.noticeBits |= InternetClubPrevTask::kClubNoticeBit;
              },
              [](GalleryRun& run) { return openClubPrev(run); }},
             {"hint",
              [] {
                  clubRuleFamily = 2;
                  playerTable.entries[0].game.noticeBits |= InternetClubPrevTask::kClubNoticeBit;
              },
              [](GalleryRun& run) {
                  if (!openClubPrev(run)) return false;
                  run.press(OutgameTask::kButtonKey3);
                  return run.harness.runUntil(
                      [&] {
                          auto* prev = dynamic_cast<InternetClubPrevTask*>(run.sequence.currentScreen());
                          return prev && prev->hintOpen && !prev->hintAnimating;
                      },
                      120);
              }},
         }},
        // Both matching waits with a search that goes on.
        {"league_wait",
         21,
         {
             {"waiting",
              [] {
                  leagueRuleClassic = 1;
                  leagueRuleBlaze = 0;
              },
              [](GalleryRun& run) { return waitWithEndlessSearch(run, 2); }},
         }},
        {"club_wait",
         22,
         {
             {"waiting",
              [] {
                  clubRuleFamily = 2;
                  internetClubMatchingArm();
              },
              [](GalleryRun& run) { return waitWithEndlessSearch(run, 2); }},
         }},
        {"online_top",
         MainMenuSeq::kScreenOnlineTop,
         {
             // A returning player: connected, region and notice behind them, the panels.
             {"panels", [] { onlineTopPlayer(true, true); },
              [](GalleryRun& run) {
                  // The player moves onto the club panel.
                  if (!onlineTopIdle(run)) return false;
                  run.press(0x10);
                  return onlineTopIdle(run) && onlineTop(run)->cursor == InternetMenuTask::kPanelClub;
              }},
             // A first visit: the connection is made on entry, then the region is asked.
             {"region_popup", [] { onlineTopPlayer(false, false); },
              [](GalleryRun& run) {
                  onlineTopReconnect(run);
                  return onlineTopPopup(run, InternetMenuTask::kPopupHomeRegion);
              }},
             // The one-time notice after the connection.
             {"notice", [] { onlineTopPlayer(true, false); },
              [](GalleryRun& run) {
                  onlineTopReconnect(run);
                  return onlineTopPopup(run, InternetMenuTask::kPopupNotice);
              }},
             // Back asks whether to disconnect (the cursor on NO), then the cursor on YES.
             {"disconnect_question", [] { onlineTopPlayer(true, true); },
              [](GalleryRun& run) {
                  if (!onlineTopIdle(run)) return false;
                  run.press(OutgameTask::kButtonBack);
                  return onlineTopPopup(run, InternetMenuTask::kPopupDisconnect);
              },
              cursorButtonStandsOut},
             {"disconnect_question_yes", [] { onlineTopPlayer(true, true); },
              [](GalleryRun& run) {
                  if (!onlineTopIdle(run)) return false;
                  run.press(OutgameTask::kButtonBack);
                  if (!onlineTopPopup(run, InternetMenuTask::kPopupDisconnect)) return false;
                  const int32_t before = onlineTop(run)->currentPopup()->cursor;
                  run.press(OutgameTask::kButtonLeft);
                  return onlineTop(run)->currentPopup()->cursor != before;
              },
              cursorButtonStandsOut},
         }},
    };
}

class OnlineGallery : public support::OnlineGalleryTest {};

TEST_F(OnlineGallery, EveryScreenStateIsWritten) { writeScreens(galleryScreens()); }

} // namespace
} // namespace online_gallery_test
