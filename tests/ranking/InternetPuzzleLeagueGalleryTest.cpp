// The online screen gallery of the league screen: at rest with the player window filled, and
// with its rule popup open (the frame: support/OnlineGallery.h).

#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "ranking/InternetPuzzleLeagueTask.h"
#include "ranking/PuzzleLeaguePopupRuleSelect.h"
#include "runtime/PlayerTable.h"
#include "support/OnlineGallery.h"

#include <gtest/gtest.h>

namespace internet_puzzle_league_gallery_test {
namespace {

using support::GalleryRun;

InternetPuzzleLeagueTask* league(GalleryRun& run)
{
    return dynamic_cast<InternetPuzzleLeagueTask*>(run.sequence.currentScreen());
}

// The league screen, reached from the main menu's sequence, at rest and taking input.
bool openLeague(GalleryRun& run)
{
    if (!run.screenTakesInput()) return false;
    run.sequence.requestScreen(12);
    run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
    return run.harness.runUntil(
        [&] {
            InternetPuzzleLeagueTask* screen = league(run);
            return screen && screen->inOut == -1 && screen->inputEnabled && screen->openIndex < 0 &&
                   !screen->pressPending;
        },
        300);
}

// A returning player with a character, an icon and a stored choice of Blaze only.
void leaguePlayer()
{
    PlayerSaveGame& game = playerTable.entries[0].game;
    game.noticeBits |= InternetPuzzleLeagueTask::kNoticeBit;
    game.profileFlags = (game.profileFlags & ~0xFFu) | 5u;
    game.profileFlags2 = (game.profileFlags2 & 0x3u) | (2u << 2) | (3u << 4) | (12u << 7) | (4u << 15) | (7u << 23);
}

class InternetPuzzleLeagueGallery : public support::OnlineGalleryTest {};

TEST_F(InternetPuzzleLeagueGallery, LeagueScreenAndRulePopupAreWritten)
{
    writeScreens({
        {"league",
         MainMenuSeq::kScreenMainMenu,
         {
             {"ready", [] { leaguePlayer(); }, [](GalleryRun& run) { return openLeague(run); }},
             {"rule_popup", [] { leaguePlayer(); },
              [](GalleryRun& run) {
                  if (!openLeague(run)) return false;
                  run.press(OutgameTask::kButtonUp);
                  run.harness.frames(20);
                  run.press(OutgameTask::kButtonDecide);
                  if (!run.harness.runUntil(
                          [&] {
                              InternetPuzzleLeagueTask* screen = league(run);
                              return screen && screen->openIndex == InternetPuzzleLeagueTask::kPopupRule &&
                                     screen->popupEntered && !screen->currentPopup()->animating;
                          },
                          300))
                      return false;
                  // The cursor on the filter row, as a person reading it would see it.
                  run.press(OutgameTask::kButtonDown);
                  return true;
              }},
         }},
    });
}

} // namespace
} // namespace internet_puzzle_league_gallery_test
