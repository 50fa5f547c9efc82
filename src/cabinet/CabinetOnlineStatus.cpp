/*
 * Answers the overlays' two availability questions from the global kestoManager, testing each
 * pointer before following it; a null cabinetMatchingQuery also answers false.
 */
#include "cabinet/CabinetOnlineStatus.h"

#include "kesto/link/LinkMain.h"
#include "online/KestoManager.h"

bool (*cabinetMatchingQuery)() = cabinetLinkQuery;

bool cabinetServerOk() { return kestoManager != nullptr && kestoManager->serverOk != 0; }

bool cabinetLinkQuery()
{
    return kestoManager != nullptr && kestoManager->linkClient != nullptr && kestoManager->linkClient->isServerAvailable();
}

bool cabinetMatchingAvailable() { return cabinetMatchingQuery ? cabinetMatchingQuery() : false; }
