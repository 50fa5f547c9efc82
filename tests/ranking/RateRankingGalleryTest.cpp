// The rate ranking screen's gallery: the four tabs of a player with a home region, the local
// player's row highlighted; the list around him near its end; a tab without entries; the
// failure notice of this platform's own ranking object (the frame: support/OnlineGallery.h).

#include "menu/PopupController.h"
#include "ranking/InternetRateRankingTask.h"
#include "ranking/RateRankingKit.h"
#include "runtime/PlayerTable.h"
#include "support/OnlineGallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace rate_ranking_gallery_test {
namespace {

using support::GalleryRun;
using support::GalleryScreen;
using support::GalleryState;
using namespace rate_ranking_kit;

constexpr int32_t kHomeRegion = 100;

void playerFrom(int32_t region)
{
    if (playerTable.count < 1) playerTable.count = 1;
    playerTable.entries[0].net.hometownPrefecture = 0;
    playerTable.entries[0].net.hometownRegion = static_cast<uint8_t>(region);
    // The ranking manager writes the local player's own name into his entry.
    const char16_t name[] = u"YOU";
    std::copy(std::begin(name), std::end(name), playerTable.entries[0].secondName);
}

InternetRateRankingTask* rateRanking(GalleryRun& run)
{
    return dynamic_cast<InternetRateRankingTask*>(run.sequence.currentScreen());
}

// From the main menu to screen 26, with a scripted ranking (null: the platform's own) and the
// league screen's list buffer; the frame loop updates the network manager.
bool openRanking(GalleryRun& run, std::shared_ptr<ListRanking> ranking)
{
    auto buffer = std::make_shared<ListBuffer>();
    buffer->handTo(run.network.rankingList);
    if (ranking) run.network.rankingList->ranking = ranking.get();
    run.harness.afterTasks = [&run, ranking, buffer, before = run.harness.afterTasks] {
        run.network.update();
        if (before) before();
    };
    if (!run.screenTakesInput()) return false;
    run.sequence.requestScreen(26);
    run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
    return run.harness.runUntil([&] { return rateRanking(run) != nullptr; }, 30);
}

bool shown(GalleryRun& run)
{
    return run.harness.runUntil(
        [&] {
            InternetRateRankingTask* screen = rateRanking(run);
            return screen && screen->screenShown && screen->inputEnabled && !screen->pressPending;
        },
        600);
}

std::shared_ptr<ListRanking> fourLists(bool emptyRegionTop)
{
    auto ranking = std::make_shared<ListRanking>();
    ranking->serve(servedId(0, false), players(20, 1), -1, 1234567);
    ranking->serve(servedId(0, true), players(20, 41), 10, 1234567);
    ranking->serve(servedId(kHomeRegion, false), emptyRegionTop ? players(0) : players(20, 1, kHomeRegion), -1, 4321);
    ranking->serve(servedId(kHomeRegion, true), players(20, 5, kHomeRegion), 4, 4321);
    return ranking;
}

bool step(GalleryRun& run, uint32_t button)
{
    run.press(button);
    return shown(run);
}

std::vector<GalleryScreen> galleryScreens()
{
    return {
        {"rate_ranking",
         MainMenuSeq::kScreenMainMenu,
         {
             // Around the player, nationwide: the list entered, the cursor one row past the
             // local player, whose row keeps its own highlight.
             {"four_tabs_local_player", [] { playerFrom(kHomeRegion); },
              [](GalleryRun& run) {
                  if (!openRanking(run, fourLists(false)) || !shown(run)) return false;
                  return step(run, OutgameTask::kButtonRight) && step(run, OutgameTask::kButtonDown) &&
                         step(run, OutgameTask::kButtonDown);
              }},
             // Around the player in his home region: the region's name on the tab, the cursor
             // on the local player, whose league mark shows in the window.
             {"region_around_player", [] { playerFrom(kHomeRegion); },
              [](GalleryRun& run) {
                  if (!openRanking(run, fourLists(false)) || !shown(run)) return false;
                  return step(run, OutgameTask::kButtonLeft) && step(run, OutgameTask::kButtonDown) &&
                         step(run, OutgameTask::kButtonDown) && step(run, OutgameTask::kButtonDown);
              }},
             // Around the player near the end of a short list (six entries, he is the fifth):
             // he stays on the third row and the row past the list's end is empty.
             {"around_player_near_the_end", [] { playerFrom(kHomeRegion); },
              [](GalleryRun& run) {
                  std::shared_ptr<ListRanking> ranking = fourLists(false);
                  ranking->serve(servedId(0, true), players(6, 41), 4, 1234567);
                  if (!openRanking(run, ranking) || !shown(run)) return false;
                  return step(run, OutgameTask::kButtonRight) && step(run, OutgameTask::kButtonDown);
              }},
             // The home region's ranking from the top, with nobody in it.
             {"empty_tab", [] { playerFrom(kHomeRegion); },
              [](GalleryRun& run) {
                  if (!openRanking(run, fourLists(true)) || !shown(run)) return false;
                  return step(run, OutgameTask::kButtonRight) && step(run, OutgameTask::kButtonRight);
              }},
             // This platform's ranking object never succeeds.
             {"download_failed", [] { playerFrom(0); },
              [](GalleryRun& run) {
                  if (!openRanking(run, nullptr)) return false;
                  return run.harness.runUntil(
                      [&] {
                          InternetRateRankingTask* screen = rateRanking(run);
                          return screen && screen->openIndex == InternetRateRankingTask::kPopupFailed &&
                                 screen->popupEntered && !screen->currentPopup()->animating;
                      },
                      600);
              }},
         }},
    };
}

class RateRankingGallery : public support::OnlineGalleryTest {};

TEST_F(RateRankingGallery, EveryScreenStateIsWritten) { writeScreens(galleryScreens()); }

} // namespace
} // namespace rate_ranking_gallery_test
