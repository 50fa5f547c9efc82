#include "lobby/InternetMatchingFace.h"

#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"

namespace {

class InetFace final : public InternetMatchingFace {
public:
    MatchingInet_Win* matching = nullptr;

    // A search that runs keeps the object's state idle between its steps: it is busy all the
    // same, or a wait would start it again every frame and it would never link. So is a search
    // the object ended to start it again (a wider window, a lost link, a poll the link server
    // did not answer): the object starts it again by itself as soon as the server answers, so
    // a wait that took that moment for a failed search would leave while the search goes on
    // and links the other cabinet, which then meets nobody. A server that stays away is left
    // to the waits' own time limits. And a linked peer is a search not yet over until both
    // cabinets hold each other's profile (the matching drops a peer that stays silent and
    // searches again): a wait that went on with the peer's profile alone could stand in a room
    // while the peer, which never got this cabinet's, searches on.
    bool isBusy() override
    {
        return matching->isBusy() || matching->isSearching() ||
               (matching->isSearchEnded() && !matching->isSucceeded()) ||
               (matching->isSucceeded() && !matching->isMeetingComplete());
    }
    bool isObjectBusy() override { return matching->isBusy(); }
    bool isSucceeded() override { return matching->isSucceeded(); }
    bool isPeerProfileReceived() override { return matching->isPeerProfileReceived(); }
    bool isLinkKept() override { return matching->isLinkKept(); }
    bool isMeetingUnderWay() override
    {
        return matching->isSucceeded() && matching->isPeerHeard() && !matching->isMeetingComplete();
    }
    void setMatchKind(int32_t kind) override { matching->setMatchKind(kind); }
    void setRuleChoice(int32_t choice) override { matching->setRuleChoice(choice); }
    void setRoomOwner(bool owns) override { matching->setRoomOwner(owns); }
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
