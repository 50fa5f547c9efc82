/*
 * Holds the values the error screen reads and forwards its two requests to the online managers.
 */
#include "menu/NetworkErrorEntry.h"

#include "online/KestoManager.h"
#include "online/NetworkManager.h"

int32_t networkErrorScreenId = 0;
int32_t networkPendingErrorCode = 0;
uint8_t kestoRequestFailed = 0;
WaitingPenaltyUpdate cardWaitingPenalty;

bool kestoManagerRunning() { return kestoManager != nullptr; }

void networkResultNext()
{
    if (!networkManager) return;
    int32_t code = 0, level = 0;
    // The popped code and level are dropped; only the removal counts.
    networkManager->results.pop(&code, &level);
}
