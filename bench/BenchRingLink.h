#pragma once

// One end of an in-memory pair of peer links with a fixed ring of packets (the link itself
// allocates nothing): the internet matching object's link in the link benchmarks.

#include "kesto/link/LinkConfig.h"
#include "online/ArcadePlayState.h"
#include "online/MatchingInet_Win.h"
#include "online/MatchingLink.h"
#include "runtime/PlayerTable.h"

#include <cstring>

namespace bench {

class RingLink final : public MatchingLink {
public:
    static constexpr int kPackets = 256;
    static constexpr size_t kPacketBytes = 1024;

    bool isConnected() const override { return connected; }
    bool isServerAvailable() const override { return true; }
    bool isEnded() const override { return !connected; }
    bool isMatched() const override { return true; }
    bool isHost() const override { return host; }
    uint8_t getPlayerState(uint32_t) const override { return 0; }
    int start(const ux::kesto::LinkStartConfig&) override { return 0; }
    int end() override { return 0; }
    int sendPacket(uint32_t, const void* data, uint64_t size) override
    {
        if (peer->count == kPackets || size > kPacketBytes) return -1;
        const int at = (peer->head + peer->count) % kPackets;
        std::memcpy(peer->packets[at], data, size);
        peer->sizes[at] = size;
        ++peer->count;
        return 0;
    }
    uint64_t getReceivePacketSize(uint32_t) override { return count ? sizes[head] : 0; }
    int receivePacket(uint32_t, void* buffer, uint64_t size) override
    {
        if (!count || size < sizes[head]) return -1;
        std::memcpy(buffer, packets[head], sizes[head]);
        head = (head + 1) % kPackets;
        --count;
        return 0;
    }

    bool host = true;
    bool connected = false;
    RingLink* peer = nullptr;
    uint8_t packets[kPackets][kPacketBytes] = {};
    uint64_t sizes[kPackets] = {};
    int head = 0;
    int count = 0;
};

// A fresh local player, and the two ends emptied, unlinked and joined (the second the guest).
inline void resetRingPair(RingLink& host, RingLink& guest)
{
    playerTableClear();
    playerTable.count = 1;
    std::memset(&playerTable.entries[0], 0, sizeof playerTable.entries[0]);
    playerTable.entries[0].net.rating = 2000;
    arcadePlayState.reset();
    for (RingLink* link : {&host, &guest}) {
        link->connected = false;
        link->head = link->count = 0;
    }
    host.peer = &guest;
    guest.peer = &host;
    host.host = true;
    guest.host = false;
}

// Both matching objects search, the link server pairs them, the profiles cross and the match
// begins (frame sync started), as the transit leaves them.
inline void linkAndBegin(MatchingInet_Win& a, MatchingInet_Win& b, RingLink& host, RingLink& guest)
{
    a.setRuleChoice(1);
    b.setRuleChoice(1);
    a.update();
    b.update();
    host.connected = guest.connected = true;
    for (int i = 0; i < 10; ++i) {
        a.update();
        b.update();
    }
    a.beginMatch();
    b.beginMatch();
}

// Two matching objects over the static ring pair (too large for the stack), emptied, linked and
// begun: `both[0]` is the host.
class LinkedPair {
public:
    LinkedPair() { linkAndBegin(a, b, ringLink(0), ringLink(1)); }

    static RingLink& ringLink(int side)
    {
        static RingLink links[2];
        return links[side];
    }

private:
    // Empties the pair before the matching objects are made, as they read the player table.
    bool reset_ = (resetRingPair(ringLink(0), ringLink(1)), true);

public:
    MatchingInet_Win a{nullptr, &ringLink(0)};
    MatchingInet_Win b{nullptr, &ringLink(1)};
    MatchingInet_Win* both[2] = {&a, &b};
};

} // namespace bench
