#pragma once

// One end of an in-process pair of peer links for the internet matching tests: the status the
// matching object queries, and a packet queue that the other end fills. `start` and `end` only
// record the call (`end` ends the session at once, or after `endFrames` steps); the test links
// the ends (linkFakePair) as the link server would.

#include "kesto/link/LinkConfig.h"
#include "online/MatchingLink.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace support {

class FakeLink final : public MatchingLink {
public:
    bool isConnected() const override { return connected; }
    bool isServerAvailable() const override { return serverAvailable; }
    bool isEnded() const override { return ended; }
    bool isMatched() const override { return matched; }
    bool isHost() const override { return host; }
    uint8_t getPlayerState(uint32_t) const override { return playerState; }
    int start(const ux::kesto::LinkStartConfig& config) override
    {
        // Busy while an end is still to be carried out.
        if (endingIn > 0) return 1;
        starts.push_back(config);
        if (startResult == 0) ended = false;
        return startResult;
    }
    int end() override
    {
        ++ends;
        if (endFrames > 0) {
            if (endingIn == 0) endingIn = endFrames;
            return 0;
        }
        ended = true;
        connected = false;
        return 0;
    }
    // The link's own thread, once a frame: a session asked to end with `endFrames` set ends
    // that many steps later, the connection and the session reported gone together, as the
    // real link's status shows them.
    void step()
    {
        if (endingIn > 0 && --endingIn == 0) {
            ended = true;
            connected = false;
        }
    }
    int sendPacket(uint32_t, const void* data, uint64_t size) override
    {
        if (!connected || !peer || dropAll) return connected ? 0 : -2;
        // A peer whose end is not up yet loses what comes, as the link's end does before it
        // plays.
        if (!peer->connected) return 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        peer->queue.emplace_back(bytes, bytes + size);
        return 0;
    }
    uint64_t getReceivePacketSize(uint32_t) override { return queue.empty() ? 0 : queue.front().size(); }
    int receivePacket(uint32_t, void* buffer, uint64_t size) override
    {
        if (queue.empty()) return -1;
        if (size < queue.front().size()) return -2;
        std::memcpy(buffer, queue.front().data(), queue.front().size());
        queue.pop_front();
        return 0;
    }

    bool connected = false;
    bool serverAvailable = true;
    bool ended = true;
    bool matched = false;
    bool host = true;
    bool dropAll = false;
    uint8_t playerState = 0;
    int startResult = 0;
    int ends = 0;
    int endFrames = 0;
    int endingIn = 0;
    FakeLink* peer = nullptr;
    std::vector<ux::kesto::LinkStartConfig> starts;
    std::deque<std::vector<uint8_t>> queue;
};

// Link the two ends as the link server would once both searched: `host` hosts.
inline void linkFakePair(FakeLink& host, FakeLink& guest)
{
    host.peer = &guest;
    guest.peer = &host;
    host.host = true;
    guest.host = false;
    host.connected = guest.connected = true;
    host.matched = guest.matched = true;
}

} // namespace support
