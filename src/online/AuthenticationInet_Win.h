#pragma once

#include "online/NetworkObject.h"

#include <cstdint>

// The authentication object of an internet connection. This platform has no sign-in service
// of its own: the cabinet's card and the game server stand for it, so every operation the
// screens call finishes at once with the answer that lets them go on.
class AuthenticationInet_Win : public NetworkObject {
public:
    bool isBusy() override { return false; }
    bool isSucceeded() override { return true; }

    void beginAuthentication() {}
    void abortAuthentication() {}
    void beginLogin() {}
    // True: the check was started (and is over at once).
    virtual bool beginSessionCheck() { return true; }
    virtual bool isSessionValid() const { return true; }
    bool isLeagueReady() const { return false; }
    void requestLeagueReady() {}

    // Read by the online top menu; nothing sets it on this platform.
    uint8_t flag = 0;
};
