#pragma once

#include <cstdint>

namespace ux::kesto {
struct LinkStartConfig;
}

// The peer link as internet matching uses it: the status queries and packet calls of the link
// client, behind an interface so that a matching object can run over the real link or over a
// test's in-process pair.
class MatchingLink {
public:
    virtual ~MatchingLink() = default;
    virtual bool isConnected() const = 0;
    virtual bool isServerAvailable() const = 0;
    virtual bool isEnded() const = 0;
    virtual bool isMatched() const = 0;
    virtual bool isHost() const = 0;
    // 0 linked, anything else disconnected.
    virtual uint8_t getPlayerState(uint32_t peer) const = 0;
    // 0 when the search started.
    virtual int start(const ux::kesto::LinkStartConfig& config) = 0;
    virtual int end() = 0;
    // 0 when queued.
    virtual int sendPacket(uint32_t peer, const void* data, uint64_t size) = 0;
    // The size of the oldest waiting packet, 0 when none.
    virtual uint64_t getReceivePacketSize(uint32_t peer) = 0;
    // 0 when the oldest packet was moved into `buffer`.
    virtual int receivePacket(uint32_t peer, void* buffer, uint64_t size) = 0;
};
