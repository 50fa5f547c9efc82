/*
 * Carries the matching link's packets over a datagram socket given at construction. Starting only
 * sets a flag that the connected, matched and ended queries read; nothing is exchanged with the
 * other end. Sends go straight to the socket, while receives pass through a queue that the size
 * query fills and the packet read empties.
 */
#pragma once

// The peer link over one end of a connected datagram pair: the link server pairs the two ends
// as soon as both search, and the packets are the socket's datagrams. Two cabinet processes
// each take one end.

#include "kesto/link/LinkConfig.h"
#include "online/MatchingLink.h"
#include "platform/SysSocket.h"

#include <cstring>
#include <deque>
#include <vector>

namespace support {

class DatagramMatchingLink final : public MatchingLink {
public:
    DatagramMatchingLink(int socket, bool host) : socket(socket), host(host) { sysSocketSetNonBlocking(socket); }

    bool isConnected() const override { return started; }
    bool isServerAvailable() const override { return true; }
    bool isEnded() const override { return !started; }
    bool isMatched() const override { return started; }
    bool isHost() const override { return host; }
    uint8_t getPlayerState(uint32_t) const override { return 0; }
    int start(const ux::kesto::LinkStartConfig&) override
    {
        started = true;
        return 0;
    }
    int end() override
    {
        started = false;
        return 0;
    }
    int sendPacket(uint32_t, const void* data, uint64_t size) override
    {
        // The socket is connected, so no address is given. A datagram sent short or refused, as
        // when the non-blocking socket has no room, gives -1.
        return sysSocketSendTo(socket, data, static_cast<uint32_t>(size), nullptr, 0) == static_cast<int64_t>(size) ? 0 : -1;
    }
    uint64_t getReceivePacketSize(uint32_t) override
    {
        if (queue.empty()) {
            uint8_t buffer[2048];
            uint8_t address[128];
            // The queue is empty on entry, so one call takes in at most 512 datagrams.
            while (queue.size() < 512) {
                uint32_t addressLength = sizeof address;
                const int64_t got = sysSocketReceiveFrom(socket, buffer, sizeof buffer, address, &addressLength);
                if (got <= 0) break;
                queue.emplace_back(buffer, buffer + got);
            }
        }
        return queue.empty() ? 0 : queue.front().size();
    }
    int receivePacket(uint32_t peer, void* buffer, uint64_t size) override
    {
        // The size query also fills the queue, so a front packet exists past its test. A buffer
        // too small gives -1 and leaves the packet queued.
        if (getReceivePacketSize(peer) == 0 || size < queue.front().size()) return -1;
        std::memcpy(buffer, queue.front().data(), queue.front().size());
        queue.pop_front();
        return 0;
    }

private:
    int socket;
    bool host;
    bool started = false;
    std::deque<std::vector<uint8_t>> queue;
};

} // namespace support
