#pragma once

#include <cstdint>

// What the replay panels ask of the online services: the text entries of hometowns,
// affiliations and grades in the network popup text. The online lobby's own tables are not
// part of this build: these are their least forms (see each).

// The popup text entry of a hometown code (0-182); the entries follow the codes.
int internetHometownTextId(int code);
// The popup text entry of an affiliation code; the entries follow the hometowns.
int internetAffiliationTextId(int code);
// The words of a popup text entry into `out` (terminated); without a loaded popup text the
// entry shows empty. False when the entry has no words.
bool lobbyPopupText(int entry, char16_t* out, int capacity);
