#pragma once

#include <cstddef>
#include <cstdint>

// What the frame-sync object and the peer-readiness manager need of the matching object that
// owns them: who plays, a way to the peers, and whether a network result holds the match.
class PeerSyncLink {
public:
    virtual ~PeerSyncLink() = default;
    // Players linked in the match (this cabinet included); 0 while no peer is linked.
    virtual int getPlayerCount() const = 0;
    virtual int getLocalPlayerIndex() const = 0;
    // The player id a sender index stands for in the readiness table.
    virtual uint32_t getPlayerId(int index) const { return static_cast<uint32_t>(index) + 1; }
    // Queue a run of messages as one block on the reliable channel; false when it cannot.
    virtual bool sendReliable(const uint8_t* data, size_t length) = 0;
    virtual bool sendReliableTo(int, const uint8_t* data, size_t length) { return sendReliable(data, length); }
    // A network result is queued: the match does not advance.
    virtual bool isResultQueued() const = 0;
};
