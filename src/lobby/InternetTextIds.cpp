/*
 * Forwards affiliation and hometown codes unchanged to the shared lookups.
 */
#include "lobby/InternetTextIds.h"

#include "online/LobbyTexts.h"

int internetAffiliationTextId(int code) { return lobbyAffiliationTextEntry(code); }

int internetHometownTextId(int code) { return lobbyHometownTextEntry(code); }
