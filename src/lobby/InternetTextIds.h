#pragma once

// The lobby screens' names for the entries of the network popup text table that show a
// player's affiliation and hometown (the mapping itself is online/LobbyTexts.h, shared with
// the replay panels). A code without a text gives the "none" entry, 74.

// Affiliations 1-15 give entries 388-402.
int internetAffiliationTextId(int code);
// Hometowns 0-182 give entries 27-73 and 76-210 in the table's own order; 0 gives 74.
int internetHometownTextId(int code);
