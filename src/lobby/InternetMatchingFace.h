#pragma once

// What the matching wait screens ask of the internet matching object: whether its search
// still runs and how it ended, the peer's profile, the search's start and its cancellation.
// By default it is the network manager's internet matching object; a test puts its own in.

#include <cstdint>

class InternetMatchingFace {
public:
    virtual ~InternetMatchingFace() = default;
    // An operation or a search runs.
    virtual bool isBusy() = 0;
    // The object's own work runs (leaving, restarting, draining, uploading): a search that is
    // merely out is not part of it.
    virtual bool isObjectBusy() = 0;
    virtual bool isSucceeded() = 0;
    virtual bool isPeerProfileReceived() = 0;
    // The linked peer is one a match kept for the lobby (a club match played again): its
    // success is a meeting, though no wait asked for it.
    virtual bool isLinkKept() = 0;
    // A linked peer has been heard and the two are still exchanging their profiles: this
    // cabinet's may already be with the peer. The meeting ends by itself either way (complete
    // on both, or given up on both).
    virtual bool isMeetingUnderWay() = 0;
    // 0 rated (league), 1 club.
    virtual void setMatchKind(int32_t kind) = 0;
    // Start a search for rule choice 1 classic, 2 Blaze, 3 either.
    virtual void setRuleChoice(int32_t choice) = 0;
    // The club search that follows is for a member of a room this cabinet owns (true) or for
    // a room to join (false).
    virtual void setRoomOwner(bool owns) = 0;
    virtual void cancelMatching() = 0;
    // The code of the last failure the object reported (0 none).
    virtual int32_t lastErrorCode() = 0;
};

// The matching object of the running internet connection; null when there is none.
InternetMatchingFace* internetMatchingFace();
// Answer `face` in place of the network manager's object (null: the manager's again).
void internetMatchingFaceOverride(InternetMatchingFace* face);
