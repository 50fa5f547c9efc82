/*
 * Answers the popups from the live match, looking up the matching object afresh on each call, so
 * nothing is kept between calls and a connection that ends takes effect at once.
 */
#include "menu/NetworkPopupServices.h"

#include "online/AuthenticationInet_Win.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The internet matching object of the running connection, or null.
MatchingInet_Win* runningMatching()
{
    NetworkManager* net = networkManager;
    if (!net || net->phase != NetworkManager::kPhaseRunning || !net->isInternetConnection() || !net->matching) return nullptr;
    // The cast gives null for another kind of matching object, so callers need to test only this
    // one pointer.
    return dynamic_cast<MatchingInet_Win*>(net->matching);
}

} // namespace

bool NetworkPopupServices::authenticationBusy()
{
    NetworkManager* net = networkManager;
    return net && net->authentication && net->authentication->isBusy();
}

int32_t NetworkPopupServices::playerCount()
{
    const MatchingInet_Win* matching = runningMatching();
    return matching ? matching->getPlayerCount() : 0;
}

bool NetworkPopupServices::playerName(int32_t index, char16_t* name)
{
    const MatchingInet_Win* matching = runningMatching();
    MatchProfile profile;
    if (!matching || index >= matching->getPlayerCount() || !matching->getPeerProfile(index, profile))
        return PopupOnlineServices::playerName(index, name);
    static_assert(MatchProfile::kNameUnits == kNameUnits, "a profile's name fills a popup's name");
    std::memcpy(name, profile.name, sizeof profile.name);
    // The copy fills the whole buffer, so the last unit is overwritten to guarantee a terminator;
    // a name that used every unit loses its final one.
    name[kNameUnits - 1] = 0;
    return true;
}

void NetworkPopupServices::showProfile(int32_t index)
{
    if (MatchingInet_Win* matching = runningMatching()) matching->onProfileButton(index);
}
