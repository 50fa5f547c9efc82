#include "online/NetworkWatchdog.h"

#include "online/NetworkManager.h"
#include "runtime/FrameState.h"

void frameNetworkWatchdog(NetworkManager& manager)
{
    if (manager.phase == NetworkManager::kPhaseIdle) return;
    if (manager.results && !manager.results->empty()) {
        // A result waits to be reported: the scenes end the match through it.
        netWatchdogFrames = 0;
        return;
    }
    if (!manager.matching || manager.connectionOpen != 1) return;
    uint32_t limit = 0;
    if (manager.connectionKind == NetworkManager::kConnectionLocal) limit = kNetWatchdogLimit;
    else if (manager.connectionKind == NetworkManager::kConnectionInternet) limit = kNetWatchdogLimitInternet;
    else return;
    if (manager.matching->isSyncFrameReady()) {
        netWatchdogFrames = 0;
    } else if (++netWatchdogFrames >= limit) {
        // Asked again every silent frame until data arrives or a result is queued.
        manager.abortMatch();
    }
}
