#pragma once

#include <cstdint>

// The user service's shared request queue (profile and sign-in requests of the signed-in
// players). Least form until the user service queues requests of its own: the four entries'
// busy marks, which nothing of this build sets, so the queue never holds a screen.
struct SharedRequestQueue {
    static constexpr int kEntries = 4;

    uint8_t busy[kEntries] = {};
};

extern SharedRequestQueue sharedRequestQueue;

// True while any of the queue's four entries is busy.
bool requestQueueIsBusy();
