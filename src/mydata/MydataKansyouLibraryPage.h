#pragma once

#include <cstdint>

#include "mydata/Mydata_TabBase.h"

class MydataKansyouTask;

// The replay library's page of the viewing screen (tabs 0 and 1: own replays, everyone's
// replays), as the screen and its popup call it. One object serves both tabs; the screen
// closes and reopens it with the tab index on a switch between them.
//
// What a library page must do, beyond the page protocol of Mydata_TabBase:
//  - open(tab): install its cursor table in the screen, play "next_on0" / "next_on1" on the
//    screen's "setting_panel" layer and show its casts;
//  - playScreenInOut(in): queue the screen's press on "setting_panel" with value 0 (in) or 1
//    (out) and play "in" / "out" on its frame layers;
//  - onButton(1) at the tab row (the screen forwards back there): leave the screen with
//    MydataKansyouTask::playScreenInOut(false); onPressFinished(value 1) then calls
//    MydataKansyouTask::leaveScreen(); every other press value is its own;
//  - ask for a popup by setting the screen's `pendingPopup` to a kind (0-4) and wait for it
//    (the popup calls back startPlayback or requestDelete);
//  - set the screen's `inputBlocked` while it must not be interrupted.
class MydataKansyouLibraryPage : public Mydata_TabBase {
public:
    // Show or hide the page's casts (the screen hides the page at construction).
    virtual void setPageVisible(bool visible) { setVisible(visible); }
    // Every frame, whichever page is current: the page's work with the replay store.
    virtual void updateStorage() {}
    // At the screen's construction: take back the list position kept before a playback.
    virtual void resumeAfterReplay() {}
    // The number of replays in the list of a tab (0 own, 1 everyone's); the mascot stands on
    // an empty list.
    virtual int32_t replayCount(int32_t tab) const
    {
        (void)tab;
        return 0;
    }
    // Whether the replay at the selected row is a favourite (the menu popup then offers no
    // deletion).
    virtual bool selectedIsFavourite() const { return false; }
    // Whether the work the waiting popup (kind 2) stands for still runs.
    virtual bool isStorageBusy() const { return false; }
    // The menu popup's play button was chosen.
    virtual void startPlayback() {}
    // The delete confirmation was answered yes.
    virtual void requestDelete() {}
    // The text entry of the notice (popup kind 4) the page asks for, -1 for the usual one.
    virtual int32_t noticeEntry() const { return -1; }
};
