#pragma once

// What a standby room (the club's and the league's) asks of the matching object and the
// network manager: who plays, who owns the room and whether the opponent is still linked,
// the players' profiles, line quality and league changes, the readiness table, the messages
// and handlers, the frame-sync and match steps, and leaving. By default the network
// manager's internet matching object answers; a test puts its own in.

#include <cstddef>
#include <cstdint>

#include "online/MatchingInet_Win.h"

class NetworkSyncManager;
struct MatchProfile;

class StandbyMatching {
public:
    using ReceiveCallback = BaseMatching::ReceiveCallback;
    // A member event: kind (0 joined, 1 left, 2 re-read, 3 re-read with a new layout), slot
    // and the member's profile.
    using MemberCallback = void (*)(int32_t kind, int32_t slot, const MatchProfile& profile, void* context);
    using RuleInfo = MatchingInet_Win::RuleInfo;

    virtual ~StandbyMatching() = default;

    // The matching object runs an operation.
    virtual bool isBusy() = 0;
    // The network manager (any of its objects) runs an operation.
    virtual bool isManagerBusy() = 0;
    // The opponent is still linked; false once the matching has given him up (he left, or
    // fell silent and the link's checks failed).
    virtual bool isLinked() = 0;
    // The linked opponent and this cabinet hold each other's profile. Until then a link that
    // goes sends both back to searching, the opponent perhaps still on its wait screen: a
    // room takes nobody in before.
    virtual bool isMeetingComplete() = 0;
    // A search is out, or due to start again (the matching starts it again by itself when the
    // link server missed a poll, or a link fell before the meeting was complete).
    virtual bool isSearching() = 0;
    virtual int32_t playerCount() = 0;
    virtual int32_t localIndex() = 0;
    virtual bool isHost() = 0;
    virtual uint32_t playerId(int32_t index) = 0;
    // Microseconds; 0 when unknown.
    virtual uint32_t peerLatency(int32_t index) = 0;
    // The profile of player `index` (the local one's own too); false while it has not come.
    virtual bool peerProfile(int32_t index, MatchProfile& out) = 0;
    // The profile of player `index` as peerProfile gives it, or else one made from the local
    // player's own data.
    virtual void playerProfile(int32_t index, MatchProfile& out) = 0;
    // The local player's profile made from the player's own data, whatever the matching holds.
    virtual void ownProfile(MatchProfile& out) = 0;
    // Player `index`'s league change: 1 promoted, 2 demoted, else none.
    virtual int32_t leagueMode(int32_t index) = 0;
    // The local player's name and the rule-condition record of the match.
    virtual void makeRuleInfo(RuleInfo& out) = 0;
    // The readiness table; null when there is no matching object.
    virtual NetworkSyncManager* readiness() = 0;

    virtual bool sendReliable(const uint8_t* data, size_t length) = 0;
    virtual bool sendUserReliable(const uint8_t* data, size_t length) = 0;
    virtual void setReceiveCallback(ReceiveCallback function, void* context) = 0;
    virtual void setMemberCallback(MemberCallback function, void* context) = 0;

    virtual void suspendFrameSync() = 0;
    virtual void endFrameSync() = 0;
    virtual bool beginMatch() = 0;
    // Report the opened match ended (`counted` false: uncounted, as a start the guest did not
    // acknowledge).
    virtual void endMatch(bool counted, bool keepRatedOpen, bool countPenalty) = 0;
    virtual void setMemberCount(int32_t count) = 0;
    virtual void clearMembers() = 0;
    // Leave the other players and stop searching (the network manager's cancellation).
    virtual void cancelMatching() = 0;
    // A club room left standing asks for a new member: a club search of rule choice 1
    // (classic) or 2 (Blaze) for a member of a room this cabinet owns.
    virtual void searchForMember(int32_t ruleChoice) = 0;
};

// What the panel of `slot` of a standby room shows; false for a slot left empty, and for the
// other player's until the meeting is complete. The cabinet's own player is in its room for
// as long as the room stands: while a link is up its panel shows the profile the matching
// keeps in this cabinet's slot of that link, and once the link is down (the other player
// left or fell silent) it is filled from the player's own data.
bool standbyPanelProfile(StandbyMatching& matching, int32_t slot, int32_t localIndex, MatchProfile& out);

// The running internet connection's matching; null when there is none.
StandbyMatching* standbyMatching();
// Answer `matching` in place of the network manager's object (null: the manager's again).
void standbyMatchingOverride(StandbyMatching* matching);
