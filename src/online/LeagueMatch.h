#pragma once

// What the match's result displays ask of the online services about the league: whether the
// match of the open internet connection counts for it.

#include <cstdint>

// Whether the match found on the open internet connection counts for the league (the
// cabinet's own nationwide play and the lobby's league search do, a club match does not), with
// its league match type (0 ordinary, 1 promotion, 2 demotion). False, type 0, without an
// internet connection or its matching object.
bool leagueMatchOf(int* matchType);
