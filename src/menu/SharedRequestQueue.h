#pragma once

#include <cstdint>

// The user service's shared request queue (profile and sign-in requests of the signed-in
// players): the four entries' busy marks, which the main menu and the multi-player select
// wait on. This platform's user service (UserIdTable) answers its profile and sign-in calls
// at once and queues nothing, so no mark is ever set here and the queue never holds a screen.
struct SharedRequestQueue {
    static constexpr int kEntries = 4;

    uint8_t busy[kEntries] = {};
};

extern SharedRequestQueue sharedRequestQueue;

// True while any of the queue's four entries is busy.
bool requestQueueIsBusy();
