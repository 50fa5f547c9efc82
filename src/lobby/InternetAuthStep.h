#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

// The sign-in check of the online screens: start() asks the network manager's authentication
// object to check the session, update() (once a frame) follows it to state 3 (signed in) or
// 4 (failed); the owning screen reads the state and sets it back to 0 once it has acted.
// A refused start is tried again for at most 300 frames; a check (or a busy object) that
// never ends fails 3600 frames after start().
struct InternetAuthStep {
    enum State : int32_t { kIdle = 0, kRetrying = 1, kChecking = 2, kSignedIn = 3, kFailed = 4 };
    static constexpr int32_t kRetryFrames = 300;
    static constexpr int32_t kCheckFrames = 3600;

    void start();
    void update();

    Flitmark::LayerHandle layer;  // kept for the owner; the step never sets it
    int32_t state = kIdle;
    int32_t counter = 0;
    int32_t checkFrames = 0;

private:
    void begin();
    // Count a frame spent waiting on a busy object; past the bound the step fails.
    bool waitedTooLong();
};
