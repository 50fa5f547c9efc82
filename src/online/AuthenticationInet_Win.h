#pragma once

#include "online/NetworkObject.h"

#include <cstdint>

// The authentication object of an internet connection. This platform has no sign-in service
// of its own: the cabinet's card and the game server stand for it. Signing in is therefore
// the game server answering: beginAuthentication takes its last answer when that was good,
// else asks it again at once and stays busy until that check's answer (good or failed) has
// come; with
// no online-service manager or game-server client, or a check that cannot be sent, it is
// refused at once. The other operations the screens call finish at once.
class AuthenticationInet_Win : public NetworkObject {
public:
    // Busy while the sign-in waits for the game server's answer.
    bool isBusy() override;
    // The sign-in's outcome: refused while it waits and after a failed answer; true before
    // any sign-in was begun (nothing was refused).
    bool isSucceeded() override;

    void beginAuthentication();
    void abortAuthentication();
    void beginLogin() {}
    // True: the check was started (and is over at once).
    virtual bool beginSessionCheck() { return true; }
    virtual bool isSessionValid() const { return true; }
    bool isLeagueReady() const { return false; }
    void requestLeagueReady() {}

    // Read by the online top menu; nothing sets it on this platform.
    uint8_t flag = 0;

private:
    enum class SignIn : uint8_t { None, Waiting, Accepted, Refused };
    // A waiting sign-in takes the answer of the server check once one has come since it began.
    void poll();

    SignIn signIn_ = SignIn::None;
    uint32_t checksAtBegin_ = 0;
};
