#include "online/LeagueMatch.h"

#include "online/NetworkManager.h"

namespace {

// The matching object of the open internet connection, if any.
const BaseMatching* internetMatching()
{
    const NetworkManager* net = networkManager;
    const BaseMatching* m = net && net->isInternetConnection() ? net->matching : nullptr;
    return m && m->isInternetMatching() ? m : nullptr;
}

} // namespace

bool leagueMatchOf(int* matchType)
{
    if (matchType) *matchType = 0;
    const BaseMatching* m = internetMatching();
    return m && m->isLeagueMatch(matchType);
}
