#include "lobby/InternetMatchingFace.h"

#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"

namespace {

class InetFace final : public InternetMatchingFace {
public:
    MatchingInet_Win* matching = nullptr;

    // A search that runs keeps the object's state idle between its steps: it is busy all the
    // same, or a wait would start it again every frame and it would never link. A search that
    // has linked is not over until the peer's profile has come (it follows the link over the
    // block channel): a wait that looked in between would call the match failed. The waits'
    // own bounds end a profile that never comes.
    bool isBusy() override
    {
        return matching->isBusy() || matching->isSearching() ||
               (matching->isSucceeded() && !matching->isPeerProfileReceived());
    }
    bool isSucceeded() override { return matching->isSucceeded(); }
    bool isPeerProfileReceived() override { return matching->isPeerProfileReceived(); }
    void setMatchKind(int32_t kind) override { matching->setMatchKind(kind); }
    void setRuleChoice(int32_t choice) override { matching->setRuleChoice(choice); }
    void cancelMatching() override { matching->cancelMatching(); }
    int32_t lastErrorCode() override { return matching->lastResult; }
};

InternetMatchingFace* overrideFace = nullptr;
InetFace inetFace;

} // namespace

InternetMatchingFace* internetMatchingFace()
{
    if (overrideFace) return overrideFace;
    NetworkManager* manager = networkManager;
    auto* matching = manager ? dynamic_cast<MatchingInet_Win*>(manager->matching) : nullptr;
    if (!matching) return nullptr;
    inetFace.matching = matching;
    return &inetFace;
}

void internetMatchingFaceOverride(InternetMatchingFace* face) { overrideFace = face; }
