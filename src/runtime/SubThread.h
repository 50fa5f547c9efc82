#pragma once

#include <cstdint>

// Announcements to the loading-time thread: every blocking file call is bracketed by
// these so the loading screen keeps running while the caller waits on the disk. Without
// a loading-time thread the token is 0 and leaving with it does nothing.

// Announce a blocking call; returns the token to hand back when it ends (0: not tracked).
uint32_t subThreadEnterBlocking();
// End the blocking call of a token; 0 and tokens outside the registry do nothing.
void subThreadLeaveBlocking(uint32_t token);
// Whether the caller is the main thread (true while no loading-time thread exists).
bool subThreadCallerIsMain();
