#include "online/NetworkManager.h"

NetworkManager* networkManager = nullptr;

void NetworkResult::push(int32_t code, int32_t level)
{
    if (count_ >= kCapacity) return;
    entries_[(head_ + count_) % kCapacity] = Entry{code, level};
    ++count_;
}

bool NetworkResult::pop(int32_t* code, int32_t* level)
{
    if (count_ == 0) return false;
    const Entry& entry = entries_[head_];
    if (code) *code = entry.code;
    if (level) *level = entry.level;
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return true;
}

void NetworkManager::update()
{
    ++updateCalls;
}

void NetworkManager::disconnect()
{
    ++disconnectCalls;
}

void NetworkManager::abortMatch()
{
    ++abortCalls;
}

void NetworkManager::cancelMatching()
{
    ++cancelMatchingCalls;
    matchingBusy = 0;
    if (matching) matching->cancelMatch();
}

void NetworkManager::endMatch(bool resultFlag)
{
    ++endMatchCalls;
    lastEndMatchResult = resultFlag;
}

void NetworkManager::setReceiveHandler(BaseMatching::ReceiveCallback handler, void* user)
{
    receiveHandler = handler;
    receiveHandlerUser = handler ? user : nullptr;
    if (matching) matching->setReceiveCallback(handler, receiveHandlerUser);
}

NetworkManager_Win::NetworkManager_Win()
{
    phase = kPhaseIdle;
    connectionKind = kConnectionNone;
}
