#include "cabinet/NetVsMatching.h"

#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"

namespace {

// The network manager's internet matching object seen through the transit's face. The
// matching object keeps no match-information record and no slot table of its own yet, so
// this is its least form: ready once the opponent's profile came, the rule from the search's
// rule choice (classic whenever classic was asked for), the slot set-up a no-op.
class InetMatchingFace final : public NetVsMatching {
public:
    MatchingInet_Win* matching = nullptr;

    bool isBusy() override { return matching->isBusy(); }
    bool isMatched() override { return matching->getPlayerCount() == MatchingInet_Win::kPlayers && matching->isPeerProfileReceived(); }
    bool isReady() override { return isMatched(); }
    int getLocalSlot() override { return matching->getLocalPlayerIndex(); }
    int getPlayerCount() override { return matching->getPlayerCount(); }
    void setPlayerSlots(int, int) override {}
    void clearReceiveHandlers() override { matching->setReceiveCallback(nullptr, nullptr); }
    uint8_t matchRuleByte() override { return (matching->ruleChoiceBits() & 1) != 0 ? 0 : 1; }
};

NetVsMatching* overrideMatching = nullptr;
InetMatchingFace inetFace;

} // namespace

NetVsMatching* netVsMatching()
{
    if (overrideMatching) return overrideMatching;
    NetworkManager* manager = networkManager;
    if (!manager || !manager->matching || !manager->matching->isInternetMatching()) return nullptr;
    inetFace.matching = static_cast<MatchingInet_Win*>(manager->matching);
    return &inetFace;
}

void netVsMatchingOverride(NetVsMatching* matching) { overrideMatching = matching; }
