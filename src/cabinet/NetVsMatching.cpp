#include "cabinet/NetVsMatching.h"

#include "online/MatchSettings.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"

namespace {

// The network manager's internet matching object seen through the transit's face: matched
// once the opponent's profile came, ready once frame sync runs, the slots set up by opening
// the match, and the rule drawn by the match information as the match opens.
class InetMatchingFace final : public NetVsMatching {
public:
    MatchingInet_Win* matching = nullptr;

    bool isBusy() override { return matching->isBusy(); }
    bool isMatched() override { return matching->isPeerProfileReceived(); }
    bool isReady() override { return matching->isFrameSyncRunning(); }
    int getLocalSlot() override { return matching->getLocalPlayerIndex(); }
    int getPlayerCount() override { return matching->getPlayerCount(); }
    bool setPlayerSlots(int first, int second) override
    {
        // The rule is drawn before the match opens: opening it records the pending penalty of
        // the match's rule, which must be the rule this match is played by.
        MatchingInet_Win::RuleInfo info;
        matching->makeRuleInfo(info);
        ruleByte = info.rule.bytes[0];
        matchSettings.rule = ruleByte == 0 ? kRuleClassic : kRuleBlaze;
        return matching->beginMatch(first, second);
    }
    void clearReceiveHandlers() override
    {
        matching->setReceiveCallback(nullptr, nullptr);
        matching->setSecondCallback(nullptr, nullptr);
    }
    uint8_t matchRuleByte() override { return ruleByte; }

private:
    static constexpr int32_t kRuleClassic = 1;
    static constexpr int32_t kRuleBlaze = 0;
    uint8_t ruleByte = 0;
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
