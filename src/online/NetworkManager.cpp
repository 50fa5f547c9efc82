#include "online/NetworkManager.h"

#include <algorithm>
#include <cmath>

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

uint16_t ratingAfterMatch(uint16_t own, uint16_t opponent, int handicap, bool winner)
{
    (void)handicap;
    const double expected = 1.0 / (1.0 + std::pow(10.0, (double(opponent) - double(own)) / 400.0));
    const double next = std::round(double(own) + 32.0 * ((winner ? 1.0 : 0.0) - expected));
    return static_cast<uint16_t>(std::clamp(next, 0.0, 65535.0));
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
