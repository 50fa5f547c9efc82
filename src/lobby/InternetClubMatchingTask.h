#pragma once

// Menu screen 18, the club's matching wait: the club screens have started the search; this
// screen waits for its end, goes on to the club standby (screen 20) when an opponent is
// linked and its profile has come, and otherwise explains the failure, cancels the matching
// and goes back. A success is taken only from a search started for this wait (see
// internetClubMatchingArm) or from the link a club match kept to play again in the room
// (REMATCH on its result menu), never one left from an earlier match; a wait reached with no
// search started and no link (a club match's result menu searching again) starts one for the
// club area's rule family itself.

#include "lobby/InternetMatchingTask.h"

class InternetClubMatchingTask : public InternetMatchingTask {
public:
    // Club states.
    enum ClubState : int32_t {
        kClubIdle = 0,
        kClubWait = 1,
        kClubLinked = 2,
        kClubFailed = 3,
        kClubCancel = 4,
        kClubCancelled = 5,
    };

    InternetClubMatchingTask(TaskBase* parent, MessageManager* const* managers);
    ~InternetClubMatchingTask() override;

    void onPopupClosed(int32_t index, int32_t result) override;
    int32_t chooseMessage() override;
    void leave(bool success) override;

    // The popup that explains a failure code.
    static int32_t failurePopup(int32_t code);

    // Whether the search this wait watches was started for it.
    uint8_t searchArmed = 0;
    // The wait started a search of its own (it was reached with none running).
    uint8_t searchStarted = 0;
    // Frames the object has stayed busy while the wait cancels it and while it leaves.
    int32_t stallFrames = 0;

protected:
    void stepMatching() override;
};

// The club screens call this once they have started a club search and open the wait: the
// next club wait takes that search's success. Each wait takes the mark away.
void internetClubMatchingArm();
// Whether a started search waits for its wait screen.
bool internetClubMatchingArmed();
// Start a club search for rule family 1 (classic) or 2 (Blaze) on the running internet
// connection's matching object and arm the next club wait for it; false when there is no
// connection to search on. Any two cabinets searching the club area of one family meet.
bool internetClubSearchStart(int32_t family);
// The same, saying whether the search is for a member of a room this cabinet owns (it made
// the room) or for a room to join (it chose one from the list): of two cabinets that meet,
// the one that owns its room is the room's owner there.
bool internetClubSearchStart(int32_t family, bool ownsRoom);
