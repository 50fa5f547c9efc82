#pragma once

#include <cstdint>

// The players signed in at the player slots, counted once each: the user service may tell of
// a player who is counted already (a sign-in event for a player read at start), and a
// sign-out of a player never counted must not lower the count.

// Fill `ids` with the users at slots 0-3 (packed from the front, 0 for the rest); their count.
uint32_t signedInPlayers(uint64_t ids[4]);
// Whether a user is counted in `ids` (the user service repeats the sign-ins of present
// players on every poll: a screen greets only those it does not know yet).
bool signedInKnows(const uint64_t ids[4], uint64_t userId);
// Count a sign-in or a sign-out of a user in `ids` and `count`; true when the count changed.
bool signedInCount(uint64_t ids[4], uint32_t* count, uint64_t userId, bool signedIn);
