#include "cabinet/CabinetOnlineStatus.h"

#include "online/KestoManager.h"

CabinetOnlineStatus cabinetOnlineStatus;

bool cabinetServerOk() { return kestoManager != nullptr && cabinetOnlineStatus.serverAnswerGood; }

bool cabinetMatchingAvailable()
{
    return kestoManager != nullptr && cabinetOnlineStatus.linkPresent && cabinetOnlineStatus.matchingServerAvailable;
}
