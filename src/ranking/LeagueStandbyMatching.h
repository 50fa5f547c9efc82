#pragma once

// What the league standby asks of the matching object and the network manager: whether
// either is busy and whether the opponent is still linked, the players' indices, profiles,
// line quality and league changes, the user messages both ways, frame sync around the start
// of the match, the match's rule, and leaving. By default the network manager's internet
// matching object; a test puts its own in.

#include <cstddef>
#include <cstdint>

#include "online/MatchingInet_Win.h"

class LeagueStandbyMatching {
public:
    using ReceiveCallback = BaseMatching::ReceiveCallback;

    virtual ~LeagueStandbyMatching() = default;
    // The matching object runs an operation.
    virtual bool isBusy() = 0;
    // The network manager (any of its objects) runs an operation.
    virtual bool isManagerBusy() = 0;
    // The opponent is still linked; false once the matching has given him up (he left, or
    // fell silent and the link's checks failed).
    virtual bool isLinked() = 0;
    virtual int getLocalPlayerIndex() = 0;
    virtual int getPlayerCount() = 0;
    // The profile of player `index` (the local one's own too); false while it has not come.
    virtual bool getPeerProfile(int index, MatchProfile& out) = 0;
    virtual int getPeerLatency(int index) = 0;
    // 1 promoted, 2 demoted, else no change.
    virtual int32_t getLeagueMode(int index) = 0;
    virtual void setReceiveCallback(ReceiveCallback function, void* context) = 0;
    virtual bool sendUserReliable(const uint8_t* data, size_t length) = 0;
    virtual void suspendFrameSync() = 0;
    virtual bool beginMatch() = 0;
    virtual void setMemberCount(int count) = 0;
    virtual void endFrameSync() = 0;
    virtual void clearMembers() = 0;
    // The local player's name and the rule-condition record of the match.
    virtual void makeRuleInfo(MatchingInet_Win::RuleInfo& out) = 0;
    // Leave the opponent and stop searching.
    virtual void cancelMatching() = 0;
    // Report the opened match ended, uncounted (a start the guest did not acknowledge).
    virtual void endMatch() = 0;
};

// The matching of the running internet connection; null when there is none.
LeagueStandbyMatching* leagueStandbyMatching();
// Answer `matching` in place of the network manager's object (null: the manager's again).
void leagueStandbyMatchingOverride(LeagueStandbyMatching* matching);
