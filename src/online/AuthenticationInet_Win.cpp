#include "online/AuthenticationInet_Win.h"

#include "online/KestoManager.h"

void AuthenticationInet_Win::beginAuthentication()
{
    KestoManager* manager = kestoManager;
    if (!manager || !manager->gsClient) {
        signIn_ = SignIn::Refused;
        return;
    }
    if (manager->serverOk) {
        signIn_ = SignIn::Accepted;
        return;
    }
    // The last answer was a failure (or none has come yet): ask again now rather than take a
    // stale refusal, or a success that never was. A check already on its way is as good: it is
    // waited for, since it was taken (an answer of another slot is no answer to it).
    checksAtBegin_ = manager->checksAnswered;
    manager->requestServerAlive();
    // With nothing on its way the answer would never come.
    signIn_ = manager->slotFree(KestoManager::kSlotServerAlive) ? SignIn::Refused : SignIn::Waiting;
}

void AuthenticationInet_Win::abortAuthentication()
{
    signIn_ = SignIn::None;
}

void AuthenticationInet_Win::poll()
{
    if (signIn_ != SignIn::Waiting) return;
    const KestoManager* manager = kestoManager;
    if (!manager) {
        signIn_ = SignIn::Refused;
        return;
    }
    if (manager->checksAnswered == checksAtBegin_) return;
    signIn_ = manager->lastCheckOk ? SignIn::Accepted : SignIn::Refused;
}

bool AuthenticationInet_Win::isBusy()
{
    poll();
    return signIn_ == SignIn::Waiting;
}

bool AuthenticationInet_Win::isSucceeded()
{
    poll();
    return signIn_ == SignIn::None || signIn_ == SignIn::Accepted;
}
