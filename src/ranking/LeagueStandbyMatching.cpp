/*
 * Forwards the league standby's questions and orders to the running internet matching object, and
 * to the network manager for its busy state, cancelling and ending a match. The lookup at the end
 * picks the target on each call: an override if one is set, otherwise a single shared adapter
 * pointed at the manager's current matching object.
 */
#include "ranking/LeagueStandbyMatching.h"

#include "online/NetworkManager.h"

namespace {

class InetStandbyMatching final : public LeagueStandbyMatching {
public:
    // Not owned. Null until the first successful lookup, and the forwarding methods use it
    // unchecked, so the adapter must be reached through leagueStandbyMatching().
    MatchingInet_Win* matching = nullptr;

    bool isBusy() override { return matching->isBusy(); }
    // With no manager this answers false, the same as an idle one.
    bool isManagerBusy() override { return networkManager && networkManager->isBusy(); }
    bool isLinked() override { return matching->isSucceeded(); }
    int getLocalPlayerIndex() override { return matching->getLocalPlayerIndex(); }
    int getPlayerCount() override { return matching->getPlayerCount(); }
    bool getPeerProfile(int index, MatchProfile& out) override { return matching->getPeerProfile(index, out); }
    int getPeerLatency(int index) override { return matching->getPeerLatency(index); }
    int32_t getLeagueMode(int index) override { return matching->getLeagueMode(index); }
    void setReceiveCallback(ReceiveCallback function, void* context) override
    {
        matching->setReceiveCallback(function, context);
    }
    bool sendUserReliable(const uint8_t* data, size_t length) override { return matching->sendUserReliable(data, length); }
    void suspendFrameSync() override { matching->suspendFrameSync(); }
    bool beginMatch() override { return matching->beginMatch(1, 1); }
    void setMemberCount(int count) override { matching->setMemberCount(count); }
    void endFrameSync() override { matching->endFrameSync(); }
    void clearMembers() override { matching->clearMembers(); }
    void makeRuleInfo(MatchingInet_Win::RuleInfo& out) override { matching->makeRuleInfo(out); }
    void cancelMatching() override
    {
        if (networkManager) networkManager->cancelMatching();
    }
    void endMatch() override
    {
        if (networkManager) networkManager->endMatch(false);
    }
};

LeagueStandbyMatching* overrideMatching = nullptr;
InetStandbyMatching inetMatching;

} // namespace

LeagueStandbyMatching* leagueStandbyMatching()
{
    if (overrideMatching) return overrideMatching;
    NetworkManager* manager = networkManager;
    if (!manager || !manager->matching || !manager->matching->isInternetMatching()) return nullptr;
    auto* matching = dynamic_cast<MatchingInet_Win*>(manager->matching);
    if (!matching) return nullptr;
    // Set again on each lookup, so a pointer handed out earlier also forwards to the newest
    // matching object.
    inetMatching.matching = matching;
    return &inetMatching;
}

// Ownership stays with the caller, who must keep the object alive until the override is cleared.
void leagueStandbyMatchingOverride(LeagueStandbyMatching* matching) { overrideMatching = matching; }
