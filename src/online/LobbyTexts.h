#pragma once

#include <cstdint>

class ResText;

// The network popup text table ("vost/text/network/networkpopJapanese.mtx", row 0) and the
// entries of it that name a player's hometown and affiliation. The lobby's names for these
// mappings (internetHometownTextId, internetAffiliationTextId) sit in lobby/; the mapping
// itself lives here so the replay panels of the match can show the same words.

constexpr const char* kLobbyPopupTextPath = "vost/text/network/networkpopJapanese.mtx";
// The "none" text: the entry of every code without a text of its own.
constexpr int kLobbyNoneTextEntry = 74;
constexpr int kLobbyHometownCodes = 183;
constexpr int kLobbyAffiliationCodes = 15;

// A hometown code (0 none, 1-47 home areas, 48-182 further regions) as its popup entry.
int lobbyHometownTextEntry(int code);
// An affiliation (the league, 1-15) as its popup entry, 388-402.
int lobbyAffiliationTextEntry(int code);

// The words of a popup entry (row 0) without its tags' end: at most `capacity` - 1 units,
// terminated; empty without a table, an entry or room.
void lobbyPopupText(const ResText* table, int entry, char16_t* out, int capacity);
