#include "lobby/InternetAuthStep.h"

#include "online/AuthenticationInet_Win.h"
#include "online/NetworkManager.h"

namespace {

AuthenticationInet_Win* authentication() { return networkManager ? networkManager->authentication : nullptr; }

} // namespace

void InternetAuthStep::start()
{
    checkFrames = 0;
    begin();
}

void InternetAuthStep::begin()
{
    AuthenticationInet_Win* auth = authentication();
    // Without an authentication object (the connection has gone) the start is refused.
    if (auth && auth->beginSessionCheck()) {
        state = kChecking;
        counter = 0;
    } else {
        state = kRetrying;
    }
}

bool InternetAuthStep::waitedTooLong()
{
    // An object that never stops being busy must not hold the screen for ever.
    if (++checkFrames < kCheckFrames) return false;
    state = kFailed;
    return true;
}

void InternetAuthStep::update()
{
    AuthenticationInet_Win* auth = authentication();
    if (state == kRetrying) {
        if (auth && auth->isBusy()) {
            waitedTooLong();
            return;
        }
        if (++counter > kRetryFrames) {
            state = kFailed;
            return;
        }
        begin();
    } else if (state == kChecking) {
        if (!auth) {
            state = kFailed;
            return;
        }
        if (auth->isBusy()) {
            waitedTooLong();
            return;
        }
        state = auth->isSessionValid() ? kSignedIn : kFailed;
    }
}
