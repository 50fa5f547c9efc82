/*
 * Answers the club standby room's requests by forwarding them to the network manager and its
 * internet matching object, or hands out an override when one has been set. A single static
 * adapter does the forwarding. clubStandByMatching() refills its two pointers at each successful
 * lookup, and the forwarding methods rely on both being set, so the adapter is reached through
 * that function.
 */
#include "lobby/InternetClubStandByMatching.h"

#include "online/MatchProfile.h"
#include "online/NetworkManager.h"
#include "online/NetworkSyncManager.h"

namespace {

// Cancellation and the manager's busy state go to `manager`; the other requests go to `matching`.
// The two busy states stay separate, so one can be true while the other is false.
class StandByInetMatching final : public InternetClubStandByMatching {
public:
    MatchingInet_Win* matching = nullptr;
    NetworkManager* manager = nullptr;

    bool isBusy() override { return matching->isBusy(); }
    bool isManagerBusy() override { return manager->isBusy(); }
    int32_t playerCount() override { return matching->getPlayerCount(); }
    int32_t localIndex() override { return matching->getLocalPlayerIndex(); }
    bool isHost() override { return matching->isHost(); }
    uint32_t playerId(int32_t index) override { return matching->getPlayerId(index); }
    uint32_t peerLatency(int32_t index) override { return static_cast<uint32_t>(matching->getPeerLatency(index)); }
    bool peerProfile(int32_t index, MatchProfile& out) override { return matching->getPeerProfile(index, out); }
    void makeRuleInfo(RuleInfo& out) override { matching->makeRuleInfo(out); }
    NetworkSyncManager* readiness() override { return &matching->readiness(); }
    bool sendReliable(const uint8_t* data, size_t length) override { return matching->sendReliable(data, length); }
    bool sendUserReliable(const uint8_t* data, size_t length) override
    {
        return matching->sendUserReliable(data, length);
    }
    void setReceiveCallback(ReceiveCallback function, void* context) override
    {
        matching->setReceiveCallback(function, context);
    }
    // The internet matching links two players and tells of no members joining or leaving:
    // it keeps no member handler, and the room reads the members itself.
    void setMemberCallback(MemberCallback, void*) override { matching->setSecondCallback(nullptr, nullptr); }
    void suspendFrameSync() override { matching->suspendFrameSync(); }
    void endFrameSync() override { matching->endFrameSync(); }
    bool beginMatch() override { return matching->beginMatch(1); }
    void endMatch(bool counted, bool keepRatedOpen, bool countPenalty) override
    {
        matching->endMatch(counted, keepRatedOpen, countPenalty);
    }
    void setMemberCount(int32_t count) override { matching->setMemberCount(count); }
    void clearMembers() override { matching->clearMembers(); }
    void cancelMatching() override { manager->cancelMatching(); }
};

// Borrowed, not owned: nothing here deletes it, so it must stay alive until the override is
// replaced or set back to null.
InternetClubStandByMatching* standByOverride = nullptr;
StandByInetMatching standByInet;

} // namespace

InternetClubStandByMatching* clubStandByMatching()
{
    if (standByOverride) return standByOverride;
    NetworkManager* manager = networkManager;
    // The cast also yields null for a null matching object or one of another type, so the caller
    // sees both cases as no internet connection, just as with a null manager.
    auto* matching = manager ? dynamic_cast<MatchingInet_Win*>(manager->matching) : nullptr;
    if (!matching) return nullptr;
    standByInet.matching = matching;
    standByInet.manager = manager;
    return &standByInet;
}

void clubStandByMatchingOverride(InternetClubStandByMatching* matching) { standByOverride = matching; }
