// The broadcast station in the online gallery: lists the kit's manager holds (this machine's
// service has none), the details of one to four players, the empty list, the sort panel and
// the error popup of a request that brings no lists.

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/InternetListObject.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "ranking/NubinubiBSTask.h"
#include "runtime/PlayerTable.h"
#include "support/OnlineGallery.h"
#include "StationEntries.h"

#include <gtest/gtest.h>

#include <vector>

namespace station_gallery_test {
namespace {

using support::GalleryRun;
using support::GalleryScreen;
using support::GalleryState;
using namespace station_test;

NubinubiBSTask* stationOf(GalleryRun& run) { return dynamic_cast<NubinubiBSTask*>(run.sequence.currentScreen()); }

// Browsing, the show animation over and no popup open.
bool browsing(GalleryRun& run)
{
    return run.harness.runUntil(
        [&] {
            NubinubiBSTask* s = stationOf(run);
            return s && s->stateNow() == NubinubiBSTask::kStationBrowse && s->tvRotationOn && s->openIndex < 0 &&
                   !s->list->animating;
        },
        900);
}

bool downTo(GalleryRun& run, int entry)
{
    if (!browsing(run)) return false;
    for (int i = 0; i < entry; ++i) {
        run.press(OutgameTask::kButtonDown);
        run.harness.frames(12);
    }
    return stationOf(run)->cursorEntry() == entry;
}

void seenNotice() { playerTable.entries[0].game.noticeBits |= NubinubiBSTask::kStationNoticeBit; }

// One entry each of one to four players, the second and fourth with computer players.
std::vector<ReplayListEntry> playerCounts()
{
    std::vector<ReplayListEntry> out;
    for (int n = 1; n <= 4; ++n) {
        EntrySpec e;
        e.players = n;
        e.computers = n == 2 ? 2u : n == 4 ? 12u : 0u;
        e.poster = n == 3 ? u"LONGPOSTERNAME123456" : u"POSTER";
        e.tags[0] = static_cast<uint8_t>(n);
        e.tags[1] = n == 4 ? 11 : 0;
        e.isNew = n % 2 == 1;
        e.matchStyle = n == 4 ? 1 : 0;
        out.push_back(stationEntry(e, uint64_t(n)));
    }
    return out;
}

GalleryState details(const char* name, int entry)
{
    return {name,
            [] {
                seenNotice();
                installStation(playerCounts());
            },
            [entry](GalleryRun& run) { return downTo(run, entry); }};
}

std::vector<GalleryScreen> galleryScreens()
{
    return {
        {"station",
         24,
         {
             {"list",
              [] {
                  seenNotice();
                  installStation(plainEntries(12));
              },
              [](GalleryRun& run) { return downTo(run, 9); }},
             details("details_1p", 0),
             details("details_2p_com", 1),
             details("details_3p", 2),
             details("details_4p", 3),
             {"no_replay",
              [] {
                  seenNotice();
                  installStation({});
              },
              [](GalleryRun& run) { return browsing(run); }},
             {"sort_panel",
              [] {
                  seenNotice();
                  installStation(plainEntries(12), plainEntries(3, 100));
              },
              [](GalleryRun& run) {
                  if (!browsing(run)) return false;
                  run.press(OutgameTask::kButtonExtra5);
                  run.harness.frames(4);
                  return browsing(run) && stationOf(run)->sortIndex == 1;
              }},
             // This machine's service: the request brings no lists.
             {"error",
              [] { NetworkRadioManager::destroyInstance(); },
              [](GalleryRun& run) {
                  return run.harness.runUntil(
                      [&] {
                          NubinubiBSTask* s = stationOf(run);
                          return s && s->openIndex == NubinubiBSTask::kPopupError && s->popupEntered;
                      },
                      900);
              }},
         }},
    };
}

class StationGallery : public support::OnlineGalleryTest {};

TEST_F(StationGallery, EveryStationStateIsWritten) { writeScreens(galleryScreens()); }

} // namespace
} // namespace station_gallery_test
