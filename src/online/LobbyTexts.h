#pragma once

#include <cstdint>

// The entries of the network popup text table ("vost/text/network/networkpopJapanese.mtx",
// row 0) that name a player's hometown and affiliation; a code without a text gives the
// entry of the "none" text (74).

// A hometown code: 0 none, 1-47 home prefectures, 48-182 further regions.
int internetHometownTextId(int code);
// An affiliation (the league, 1-15): entries 388-402.
int internetAffiliationTextId(int code);
