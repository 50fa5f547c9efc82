#pragma once

// What the club standby room asks of the matching object and the network manager: who plays
// and who owns the room, the members' profiles and line quality, the readiness table the
// members agree through, the messages, the handlers, the frame-sync and match steps, and
// the cancellation. By default the network manager's internet matching object answers; a
// test puts its own in.

#include <cstddef>
#include <cstdint>

#include "online/MatchingInet_Win.h"

class NetworkSyncManager;
struct MatchProfile;

class InternetClubStandByMatching {
public:
    using ReceiveCallback = BaseMatching::ReceiveCallback;
    // A member event: kind (0 joined, 1 left, 2 re-read, 3 re-read with a new layout), slot
    // and the member's profile.
    using MemberCallback = void (*)(int32_t kind, int32_t slot, const MatchProfile& profile, void* context);
    using RuleInfo = MatchingInet_Win::RuleInfo;

    virtual ~InternetClubStandByMatching() = default;

    // The matching object runs an operation.
    virtual bool isBusy() = 0;
    // The network manager runs an operation.
    virtual bool isManagerBusy() = 0;
    virtual int32_t playerCount() = 0;
    virtual int32_t localIndex() = 0;
    virtual bool isHost() = 0;
    virtual uint32_t playerId(int32_t index) = 0;
    // Microseconds; 0 when unknown.
    virtual uint32_t peerLatency(int32_t index) = 0;
    virtual bool peerProfile(int32_t index, MatchProfile& out) = 0;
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
    virtual void endMatch(bool counted, bool keepRatedOpen, bool countPenalty) = 0;
    virtual void setMemberCount(int32_t count) = 0;
    virtual void clearMembers() = 0;
    // The network manager's cancellation of the matching.
    virtual void cancelMatching() = 0;
};

// The running internet connection's matching; null when there is none.
InternetClubStandByMatching* clubStandByMatching();
// Answer `matching` in place of the network manager's object (null: the manager's again).
void clubStandByMatchingOverride(InternetClubStandByMatching* matching);
