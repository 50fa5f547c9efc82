// The broadcast station in the online gallery: lists the kit's manager holds (this machine's
// service has none), the details of one to four players, the empty list, the sort panel and
// the error popup of a request that brings no lists.

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "menu/InternetListObject.h"
#include "menu/MainMenuSeq.h"
#include "menu/OutgameTask.h"
#include "ranking/InternetToukouTask.h"
#include "ranking/NubinubiBSTask.h"
#include "ranking/ToukouPopupMenu.h"
#include "runtime/ExtSaveDataUtility.h"
#include "menu/PopupController.h"
#include "support/ScriptedDataStore.h"
#include "runtime/PlayerTable.h"
#include "support/OnlineGallery.h"
#include "StationEntries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace station_gallery_test {
namespace {

using support::GalleryRun;
using support::GalleryScreen;
using support::GalleryState;
using namespace station_test;

// The cast gives null while another kind of screen is current, so code that waits for the station
// must test the result before using it.
NubinubiBSTask* stationOf(GalleryRun& run) { return dynamic_cast<NubinubiBSTask*>(run.sequence.currentScreen()); }

// Browsing, the show animation over and no popup open.
bool browsing(GalleryRun& run)
{
    // The screen is looked up again at each check, since it can change while the run advances. All
    // the conditions must hold at the same moment, and the result is false if the limit of 900 is
    // reached first.
    return run.harness.runUntil(
        [&] {
            NubinubiBSTask* s = stationOf(run);
            return s && s->stateNow() == NubinubiBSTask::kStationBrowse && s->tvRotationOn && s->openIndex < 0 &&
                   !s->list->animating;
        },
        900);
}

// Presses Down once per entry, starting from a station at rest, then checks where the cursor
// really is. Entry 0 needs no press, and a lost or doubled press makes the result false.
bool downTo(GalleryRun& run, int entry)
{
    if (!browsing(run)) return false;
    for (int i = 0; i < entry; ++i) {
        run.press(OutgameTask::kButtonDown);
        run.harness.frames(12);
    }
    return stationOf(run)->cursorEntry() == entry;
}

// The OR leaves the other notice bits as they were. Each state that waits for browsing() calls
// this in its setup.
void seenNotice() { playerTable.entries[0].game.noticeBits |= NubinubiBSTask::kStationNoticeBit; }

// One entry each of one to four players, the second and fourth with computer players.
std::vector<ReplayListEntry> playerCounts()
{
    std::vector<ReplayListEntry> out;
    for (int n = 1; n <= 4; ++n) {
        EntrySpec e;
        e.players = n;
        // Bit i stands for player i: 2 is binary 10, the second of two players, and 12 is binary
        // 1100, the third and fourth of four.
        e.computers = n == 2 ? 2u : n == 4 ? 12u : 0u;
        // The long name has 20 characters and writePosting copies 18 at most, so it fills the
        // poster field and leaves no terminator.
        e.poster = n == 3 ? u"LONGPOSTERNAME123456" : u"POSTER";
        e.tags[0] = static_cast<uint8_t>(n);
        e.tags[1] = n == 4 ? 11 : 0;
        e.isNew = n % 2 == 1;
        e.matchStyle = n == 4 ? 1 : 0;
        out.push_back(stationEntry(e, uint64_t(n)));
    }
    return out;
}

// The entries are in order of player count, so entry 0 shows one player and entry 3 shows four.
// The index is captured by value because the drive step runs after this function has returned.
GalleryState details(const char* name, int entry)
{
    return {name,
            [] {
                seenNotice();
                installStation(playerCounts());
            },
            [entry](GalleryRun& run) { return downTo(run, entry); }};
}

// The cabinet's own replays in the library: eight of one to four players.
void postingLibrary()
{
    // The old instance goes first so that the library starts from a new one. If none can be
    // created, the setup ends without writing any replay.
    ExtSaveDataUtility::destroy();
    ExtSaveDataUtility* utility = ExtSaveDataUtility::create();
    if (!utility) return;
    for (int slot = 1; slot <= 8; ++slot) {
        EntrySpec e;
        // The count cycles with the slot: slot 1 has two players, slot 3 has four, and slots 4 and
        // 8 have one. The computer player of the next line falls on slots 1 and 5, both with two
        // players.
        e.players = 1 + slot % 4;
        e.computers = slot % 4 == 1 ? 2u : 0u;
        e.tags[0] = static_cast<uint8_t>(slot % 12);
        e.playMode = static_cast<uint8_t>(slot % 3);
        std::vector<uint8_t> body = replayBody(e);
        // The two copies below read fixed sizes from the body, so a body of another length is
        // skipped and its slot stays unwritten.
        if (body.size() != ExtSaveDataUtility::kReplayBytes) continue;
        // These bytes are changed after replayBody has written its posting fields, or they would
        // be overwritten. Byte 12 is 1 for slots 3 and 6, and byte 35 takes the slot number, so it
        // differs in each replay.
        body[16] = 0;
        body[12] = slot % 3 == 0 ? 1 : 0;
        body[32] = 26;
        body[34] = 12;
        body[35] = static_cast<uint8_t>(slot);
        // A replay is stored in two parts, its header in the index area and the rest in the bodies
        // area. Both use the same slot number, which is what ties them together.
        std::memcpy(utility->image + ExtSaveDataUtility::kIndexOffset + ExtSaveDataUtility::kHeaderBytes * size_t(slot),
                    body.data(), ExtSaveDataUtility::kHeaderBytes);
        std::memcpy(utility->image + ExtSaveDataUtility::kBodiesOffset + ExtSaveDataUtility::kBodyBytes * size_t(slot),
                    body.data() + ExtSaveDataUtility::kHeaderBytes, ExtSaveDataUtility::kBodyBytes);
    }
}

InternetToukouTask* postingOf(GalleryRun& run) { return dynamic_cast<InternetToukouTask*>(run.sequence.currentScreen()); }

// The library is worked off with the frames.
bool postingIdle(GalleryRun& run)
{
    // The hook already in place is copied and called from the new one, so drawing goes on. The new
    // hook stays after this wait, which keeps the library updating during the popup steps that
    // follow.
    std::function<void()> draw = run.harness.afterTasks;
    run.harness.afterTasks = [draw] {
        if (ExtSaveDataUtility* u = ExtSaveDataUtility::instance()) u->update();
        if (draw) draw();
    };
    return run.harness.runUntil(
        [&] {
            InternetToukouTask* s = postingOf(run);
            return s && s->state == InternetToukouTask::kPostIdle && s->inputEnabled && s->inOutPending < 0 &&
                   !s->rowAnimPending && s->openIndex < 0 && !s->pressPending;
        },
        900);
}

// The popup must be the one asked for, entered and at rest. currentPopup() is reached only once
// openIndex has matched. The limit is 600 above the screen's own wait, leaving room for a popup
// that comes at the end of it.
bool postingPopup(GalleryRun& run, int32_t popup)
{
    return run.harness.runUntil(
        [&] {
            InternetToukouTask* s = postingOf(run);
            return s && s->openIndex == popup && s->popupEntered && !s->currentPopup()->animating;
        },
        InternetToukouTask::kWaitFrames + 600);
}

// Post the replay under the cursor through the popup.
bool post(GalleryRun& run, int32_t result)
{
    // The first Decide opens the menu popup and the second confirms it. A negative result stops
    // between the two, with the menu still open.
    if (!postingIdle(run)) return false;
    run.press(OutgameTask::kButtonDown);
    run.harness.frames(12);
    run.press(OutgameTask::kButtonDecide);
    if (!postingPopup(run, InternetToukouTask::kPopupMenu)) return false;
    if (result < 0) return true;
    run.press(OutgameTask::kButtonDecide);
    if (result == InternetToukouTask::kPopupPostTimedOut) {
        // The wait is near its end already: the gallery need not draw a minute of waiting.
        run.harness.runUntil([&] { return postingOf(run)->state == InternetToukouTask::kPostWait; }, 60);
        // Only the last 30 counts of the wait are left to run, so the timed-out popup comes up by
        // the screen's own path.
        postingOf(run)->postWaitFrames = InternetToukouTask::kWaitFrames - 30;
    }
    if (!postingPopup(run, result)) return false;
    // The result popup must still be open after 60 more frames, so one that closes by itself
    // counts as a failure.
    run.harness.frames(60);
    InternetToukouTask* s = postingOf(run);
    return s->openIndex == result;
}

// The kit's data store, keeping or refusing or never answering.
GalleryState postResult(const char* name, int32_t popup, bool keeps, bool stalls)
{
    return {name,
            [keeps, stalls] {
                postingLibrary();
                NetworkRadioManager::destroyInstance();
                // The store is static because the manager is given its address and goes on using
                // it after this setup returns. The states made here share it, so it is reset each
                // time, after the old manager has been destroyed.
                static support::ScriptedDataStore kit;
                kit = support::ScriptedDataStore();
                kit.keepUploads = keeps;
                // A stalled store never finishes its work, so the post can end only by the
                // screen's own wait running out.
                if (stalls) kit.script.frames = support::ScriptedBusy::kForever;
                new NetworkRadioManager(nullptr, &kit, nullptr);
            },
            [popup](GalleryRun& run) { return post(run, popup); }};
}

// Each state pairs a setup, which prepares the manager or library, with a drive step that returns
// true once the screen shows what is to be pictured.
std::vector<GalleryScreen> galleryScreens()
{
    return {
        {"station",
         24,
         {
             {"list",
              [] {
                  seenNotice();
                  // Twelve entries let the cursor go down to index 9, the tenth entry.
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
                  // All three station lists are empty, and the screen must still reach browsing
                  // without opening a popup.
                  installStation({});
              },
              [](GalleryRun& run) { return browsing(run); }},
             {"sort_panel",
              [] {
                  seenNotice();
                  // The second list takes ids 100 to 102, clear of the 1 to 12 of the first.
                  installStation(plainEntries(12), plainEntries(3, 100));
              },
              [](GalleryRun& run) {
                  if (!browsing(run)) return false;
                  run.press(OutgameTask::kButtonExtra5);
                  // These frames let the press take effect; otherwise the next wait could pass on
                  // the browsing state from before it.
                  run.harness.frames(4);
                  return browsing(run) && stationOf(run)->sortIndex == 1;
              }},
             // This machine's service: the request brings no lists.
             {"error",
              [] { NetworkRadioManager::destroyInstance(); },
              [](GalleryRun& run) {
                  return run.harness.runUntil(
                      [&] {
                          // browsing() cannot serve here, since it requires that no popup is open.
                          NubinubiBSTask* s = stationOf(run);
                          return s && s->openIndex == NubinubiBSTask::kPopupError && s->popupEntered;
                      },
                      900);
              }},
         }},
        {"posting",
         25,
         {
             {"list", [] { postingLibrary(); }, [](GalleryRun& run) { return postingIdle(run); }},
             {"popup", [] { postingLibrary(); }, [](GalleryRun& run) { return post(run, -1); }},
             postResult("posted", InternetToukouTask::kPopupPosted, true, false),
             postResult("failed", InternetToukouTask::kPopupPostFailed, false, false),
             postResult("timed_out", InternetToukouTask::kPopupPostTimedOut, true, true),

         }},
        // The posting screen as the station's own button opens it (menu screen 29).
        {"posting_from_station",
         24,
         {
             {"list",
              [] {
                  seenNotice();
                  installStation(plainEntries(12));
                  // The library is filled before the station runs, so it is ready when the button
                  // opens the posting screen.
                  postingLibrary();
              },
              [](GalleryRun& run) {
                  if (!browsing(run)) return false;
                  run.press(OutgameTask::kButtonKey2);
                  return postingIdle(run);
              }},
         }},
    };
}

class StationGallery : public support::OnlineGalleryTest {};

TEST_F(StationGallery, EveryStationStateIsWritten)
{
    writeScreens(galleryScreens());
    // Both singletons outlive the gallery states, so they are removed here to keep the last
    // state's lists and library out of later tests.
    NetworkRadioManager::destroyInstance();
    ExtSaveDataUtility::destroy();
}

} // namespace
} // namespace station_gallery_test
