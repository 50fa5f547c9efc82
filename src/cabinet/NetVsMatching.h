#pragma once

#include <cstdint>

// What the network-versus transit asks of the internet matching once an opponent search
// has ended: whether it is still working, whether an opponent was matched, whether the
// link to the opponent is ready, the two machines' slots and the match's rule. The transit
// reaches the network manager's internet matching object through this face, so tests can
// stand a scripted matching in its place.
class NetVsMatching {
public:
    virtual ~NetVsMatching() = default;
    // The matching is still searching, starting or ending something.
    virtual bool isBusy() = 0;
    // An opponent was matched (the link stands and the opponent's profile came).
    virtual bool isMatched() = 0;
    // The link to the matched opponent is ready for the match (frame sync runs).
    virtual bool isReady() = 0;
    // 0 when this machine hosts the link, else 1.
    virtual int getLocalSlot() = 0;
    // 2 while the link is connected, else 0.
    virtual int getPlayerCount() = 0;
    // Set up the match's player slots: draw the match's rule (the match settings take it) and
    // open the match; false when it cannot be opened.
    virtual bool setPlayerSlots(int first, int second) = 0;
    // Clear both receive handlers (the match scene installs its own).
    virtual void clearReceiveHandlers() = 0;
    // The rule byte of the match information drawn when the slots were set up: 0 classic,
    // anything else Blaze.
    virtual uint8_t matchRuleByte() = 0;
};

// The matching the transit works with: the scripted one a test installed, else the network
// manager's internet matching object; null when there is none.
NetVsMatching* netVsMatching();
// Install a matching in place of the network manager's (null: back to the manager's).
void netVsMatchingOverride(NetVsMatching* matching);
