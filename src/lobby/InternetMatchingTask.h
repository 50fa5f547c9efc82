#pragma once

// Menu screen 17, the league's matching wait: starts the internet matching object's rated
// search with the league's rule choice, starts it again whenever it ends without an opponent,
// and gives its place in the menu sequence to the league standby (screen 19) once one is
// linked. The player cannot cancel the wait: it ends in a time-out notice after 3000 counted
// frames, every frame of the search but those in which the matching object is busy with its
// own work (leaving, restarting, draining, uploading), each of which it ends by itself.
//
// A meeting ends alike on both cabinets. The wait goes on to the room only once both hold each
// other's profile; the notice calls the search off as it opens, so that no opponent links to a
// cabinet whose player is reading that nobody came; and a notice due while a heard peer and
// this cabinet are still exchanging their profiles waits (a bounded while) for that exchange to
// end, one way or the other, on both.

#include <cstdint>

#include "menu/CommonPopupOwnerMenuTask.h"

class MessageManager;

class InternetMatchingTask : public CommonPopupOwnerMenuTask {
public:
    // The popups, by index.
    enum Popup : int32_t {
        kPopupTimeOut = 0,
        kPopupFailed = 1,
        kPopupRoomClosed = 2,  // error -14
        kPopupRoomFull = 3,    // error -15
        kPopupPeerGone = 4,    // error -16
        kPopupPeerLeft = 5,    // error -21
        kPopups = 6,
    };
    // Matching states shared by both wait screens (the club screen uses 0-5 its own way).
    enum MatchingState : int32_t {
        kMatchingStopped = 0,
        kMatchingSetKind = 1,
        kMatchingSearch = 2,
        kMatchingWait = 3,
        kMatchingLinked = 4,
        kMatchingLeaving = 5,
    };
    static constexpr int32_t kTimeOutCount = 3000;    // counted frames before the time-out
    static constexpr int32_t kWaitBoundFrames = 3600;  // the club's wait, whatever it counts
    // The longest a due notice waits for a profile exchange under way: past the matching's
    // own bound for a block that does not get through (a failed channel ends the meeting).
    static constexpr int32_t kMeetingHoldFrames = 600;
    static constexpr int32_t kSeWaitLoop = 22;
    static constexpr int32_t kScreenLeagueStandby = 19;
    static constexpr int32_t kScreenClubStandby = 20;

    InternetMatchingTask(TaskBase* parent, MessageManager* const* managers);
    ~InternetMatchingTask() override;

    void update() override;
    bool onPressFinished(const char* layerName, uint8_t value) override;
    void onEnter() override;
    void onPopupClosed(int32_t index, int32_t result) override;

    // The waiting message's variant: 0 classic, 1 Blaze.
    virtual int32_t chooseMessage();
    // The wait is over (success: an opponent is linked): to the standby or back.
    virtual void leave(bool success);
    // The in animation has ended: the search begins.
    virtual void start();

    // The in (or out) animations of the window, the wait mark and the heading; the heading's
    // end is the press that ends them.
    void playInOut(bool in);
    void showWaitMessage();

    int32_t waitSeSerial = -1;
    int32_t matchingState = kMatchingStopped;
    int32_t timeOutCounter = 0;  // -1 once the time-out has fired
    int32_t leaveResult = 0;     // 0 success, -1 cancelled
    int32_t variant = 0;
    int32_t waitFrames = 0;  // frames since the club's search began
    int32_t heldFrames = 0;  // frames a due notice has waited for a meeting under way
    uint8_t callOffDue = 0;  // the notice opened: the search is called off once the object is free
    uint8_t calledOff = 0;   // and it was
    bool holdingTimeOut = false;  // this frame found the notice due and held it
    MessageManager* text = nullptr;  // a child task

protected:
    // One frame of the matching states (before the popup owner's update).
    virtual void stepMatching();
    // A counted frame: past kTimeOutCount the time-out notice opens, once.
    void countTimeOut();
    // A frame of waiting: past kWaitBoundFrames the time-out notice opens, once.
    void boundWait();
    // Open the notice and call the search off, unless a meeting under way holds it.
    void openTimeOut();
    // Call the search off when it is due and the object is not at its own work.
    void stepCallOff();
    // Open a popup; one whose layout could not be made counts as confirmed at once.
    void openPopup(int32_t index);
    void stopWaitSound();
    // Give the wait screen's place in the sequence to `screen` (the wait does not stay
    // behind it); the sequence ends when nothing would be left under it.
    void replaceWith(int32_t screen);
    // Fade out towards the notice scene (the screen runs outside the sequence).
    void fadeOutOfScene();
};
