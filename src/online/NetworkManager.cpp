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

void ratingAfterMatch(uint16_t own, uint16_t opponent, uint16_t handicap, uint16_t* winnerOut, uint16_t* loserOut)
{
    if (!winnerOut && !loserOut) return;
    // A stored rating or a handicap outside its range (a damaged record, a peer's profile)
    // must not move the result out of range, nor the power out of what a float holds.
    const float ownRating = static_cast<float>(std::min<uint16_t>(own, 50000));
    const float opponentRating = static_cast<float>(std::min<uint16_t>(opponent, 50000));
    const float level = static_cast<float>(std::min<uint16_t>(handicap, 4));
    const float x = (opponentRating - ownRating) / 400.0f;
    const float expected = 1.0f / (1.0f + powf(10.0f, x));
    const float factor = winnerOut ? 1.05f - level * 0.05f : level * 0.05f - 0.05f;
    const int value = static_cast<int>(floorf((factor - expected) * 32.0f + ownRating + 0.5f));
    const uint16_t result = static_cast<uint16_t>(std::clamp(value, 0, 50000));
    if (winnerOut) *winnerOut = result;
    else *loserOut = result;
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
