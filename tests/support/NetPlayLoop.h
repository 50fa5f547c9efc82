#pragma once

// A matching object for tests of the in-match exchange: it records what is sent, and when
// two of them are paired (one per cabinet) it carries the messages to the other side on
// pump(). Game packets can be dropped by a rule; reliable sends never are.

#include "online/NetworkManager.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace support {

class LoopMatching : public BaseMatching {
public:
    struct Sent {
        int destination;  // -1 for send-to-all
        bool gamePacket;
        std::vector<uint8_t> bytes;
    };

    bool isSyncFrameReady() override { return true; }
    bool isHost() const override { return own == host; }
    int hostSlot() const override { return host; }
    int ownSlot() const override { return own; }
    int connectedPeerCount() const override { return machines; }
    bool sendToPeer(int destination, const uint8_t* m, size_t n) override
    {
        if (!acceptReliable) return false;
        ++peerSends;
        sent.push_back({destination, false, {m, m + n}});
        return true;
    }
    bool sendToAll(const uint8_t* m, size_t n) override
    {
        if (!acceptReliable) return false;
        sent.push_back({-1, false, {m, m + n}});
        return true;
    }
    bool sendGamePacket(int destination, const uint8_t* m, size_t n) override
    {
        if (!acceptGame) return false;
        sent.push_back({destination, true, {m, m + n}});
        return true;
    }
    void setReceiveCallback(ReceiveCallback fn, void* user) override
    {
        callback = fn;
        callbackUser = user;
    }
    // The play-again requests told to the matching object ({on, flag} each), and its wait
    // flag as the test sets it.
    void setPauseRequest(bool on, bool flag) override { pauseRequests.push_back({on, flag}); }
    bool isPauseWaiting() const override { return pauseWaiting; }

    // Deliver everything sent so far to the paired object (as coming from this one's slot).
    // Game packets for which dropGame answers true are lost.
    void pump()
    {
        std::vector<Sent> batch;
        batch.swap(sent);
        for (const Sent& s : batch) {
            if (!peer) continue;
            if (s.destination >= 0 && s.destination != peer->own) continue;
            if (s.gamePacket && dropGame && dropGame()) continue;
            if (peer->callback) peer->callback(own, s.bytes.data(), s.bytes.size(), peer->callbackUser);
        }
    }
    void deliver(int connection, const std::vector<uint8_t>& bytes)
    {
        if (callback) callback(connection, bytes.data(), bytes.size(), callbackUser);
    }

    int own = 0;
    int host = 0;
    int machines = 2;
    std::vector<std::pair<bool, bool>> pauseRequests;
    bool pauseWaiting = false;
    bool acceptReliable = true;
    bool acceptGame = true;
    int peerSends = 0;
    std::vector<Sent> sent;
    LoopMatching* peer = nullptr;
    std::function<bool()> dropGame;
    ReceiveCallback callback = nullptr;
    void* callbackUser = nullptr;
};

inline void pairLoop(LoopMatching& a, LoopMatching& b)
{
    a.peer = &b;
    b.peer = &a;
}

} // namespace support
