#pragma once

#include <cstdint>

// Announcements to the loading-time thread: every blocking file call is bracketed by
// these so the loading screen keeps running while the caller waits on the disk.
// Until the loading-time thread exists there is nobody to tell: the token is 0 and
// leaving with it does nothing.

// Announce a blocking call; returns the token to hand back when it ends.
uint32_t subThreadEnterBlocking();
// End the blocking call of a token; 0 does nothing.
void subThreadLeaveBlocking(uint32_t token);
