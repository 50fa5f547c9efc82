#include "lobby/StandbyMatching.h"

#include "online/MatchProfile.h"
#include "online/NetworkManager.h"
#include "online/NetworkSyncManager.h"

namespace {

class InetStandbyMatching final : public StandbyMatching {
public:
    MatchingInet_Win* matching = nullptr;
    NetworkManager* manager = nullptr;

    bool isBusy() override { return matching->isBusy(); }
    bool isManagerBusy() override { return manager->isBusy(); }
    bool isLinked() override { return matching->isSucceeded(); }
    bool isMeetingComplete() override { return matching->isMeetingComplete(); }
    bool isSearching() override
    {
        return matching->isSearching() || (matching->isSearchEnded() && !matching->isSucceeded());
    }
    int32_t playerCount() override { return matching->getPlayerCount(); }
    int32_t localIndex() override { return matching->getLocalPlayerIndex(); }
    bool isHost() override { return matching->isHost(); }
    uint32_t playerId(int32_t index) override { return matching->getPlayerId(index); }
    uint32_t peerLatency(int32_t index) override { return static_cast<uint32_t>(matching->getPeerLatency(index)); }
    bool peerProfile(int32_t index, MatchProfile& out) override { return matching->getPeerProfile(index, out); }
    void playerProfile(int32_t index, MatchProfile& out) override { matching->getPlayerProfile(index, out); }
    void ownProfile(MatchProfile& out) override { matching->getOwnProfile(out); }
    int32_t leagueMode(int32_t index) override { return matching->getLeagueMode(index); }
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
    bool beginMatch() override { return matching->beginMatch(1, 1); }
    void endMatch(bool counted, bool keepRatedOpen, bool countPenalty) override
    {
        matching->endMatch(counted, keepRatedOpen, countPenalty);
    }
    void setMemberCount(int32_t count) override { matching->setMemberCount(count); }
    void clearMembers() override { matching->clearMembers(); }
    void cancelMatching() override { manager->cancelMatching(); }
    void searchForMember(int32_t ruleChoice) override
    {
        matching->setMatchKind(MatchingInet_Win::kMatchClub);
        matching->setRoomOwner(true);
        matching->setRuleChoice(ruleChoice);
    }
};

StandbyMatching* overrideMatching = nullptr;
InetStandbyMatching inetMatching;

} // namespace

StandbyMatching* standbyMatching()
{
    if (overrideMatching) return overrideMatching;
    NetworkManager* manager = networkManager;
    if (!manager || !manager->matching || !manager->matching->isInternetMatching()) return nullptr;
    auto* matching = dynamic_cast<MatchingInet_Win*>(manager->matching);
    if (!matching) return nullptr;
    inetMatching.matching = matching;
    inetMatching.manager = manager;
    return &inetMatching;
}

void standbyMatchingOverride(StandbyMatching* matching) { overrideMatching = matching; }

bool standbyPanelProfile(StandbyMatching& matching, int32_t slot, int32_t localIndex, MatchProfile& out)
{
    if (slot != localIndex) return matching.isMeetingComplete() && matching.peerProfile(slot, out);
    // While a link is up the matching's slots follow it, a newcomer's not met yet too, whom the
    // room has not laid its slots out for: the own player is read from the slot the link gives
    // this cabinet. Once the link is down the matching has no slot of this cabinet's, though
    // it still holds both profiles until it has let the other player go (a member's leave word
    // ends the link first), and its local index is 0 whoever sat there.
    if (matching.playerCount() > 0)
        matching.playerProfile(matching.localIndex(), out);
    else
        matching.ownProfile(out);
    return true;
}
