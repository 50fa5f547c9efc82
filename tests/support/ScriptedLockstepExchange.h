#pragma once

// The lock-step exchange as a screen sees it, scripted by a test: this peer's message, the
// peers' latest ones as the test writes them, and the synchronisation points the peers have
// reached.

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "online/LockstepExchange.h"

class ScriptedLockstepExchange : public LockstepExchange {
public:
    explicit ScriptedLockstepExchange(std::set<int> points = {}) : reached(std::move(points)) {}

    uint8_t* exchangeBuffer() override { return own.data(); }
    const uint8_t* peerBuffer(int player) override
    {
        return player >= 0 && player < 8 && present[player] ? peers[player].data() : nullptr;
    }
    bool canProceed() override { return proceed; }
    bool syncPoint(uint8_t id) override
    {
        own[0] = id;
        if (!reached.count(id)) return false;
        own[0] = 0;
        return true;
    }
    void clearExchangeBuffer() override { own.fill(0); }
    bool isRunning() override { return true; }
    bool setScreenWaiting(bool) override { return true; }
    bool isHost() override { return host; }
    uint32_t roomRuleFlag() override { return ruleFlag; }

    // A peer's message, emptied and marked as arrived, for the test to fill.
    std::array<uint8_t, kMessageBytes>& peerMessage(int slot)
    {
        present[slot] = true;
        peers[slot].fill(0);
        return peers[slot];
    }

    std::array<uint8_t, kMessageBytes> own{};
    std::array<std::array<uint8_t, kMessageBytes>, 8> peers{};
    bool present[8] = {};
    bool proceed = true;
    bool host = true;
    uint32_t ruleFlag = 0;
    std::set<int> reached;
};
