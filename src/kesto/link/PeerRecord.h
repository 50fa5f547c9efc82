#pragma once

// One peer of a match as the link knows it: where its packets go, the relay channel in
// use, the addresses it is known by and the candidates the match answer gave for it.

#include "kesto/link/RemoteAddress.h"

#include <cstdint>
#include <vector>

namespace ux::kesto {

struct PeerPath {
    RemoteAddressPtr address;
    uint16_t channelNumber = 0;
};

struct PeerCandidate {
    RemoteAddressPtr address;
    uint16_t id = 0;
};

struct PeerRecord {
    RemoteAddressPtr address;
    uint16_t channelNumber = 0;  // 0 for the direct path
    std::vector<PeerPath> paths;
    std::vector<PeerCandidate> candidates;
    uint8_t missCount = 0;
    uint8_t disconnected = 0;
};

constexpr uint32_t kMaxPeers = 4;

} // namespace ux::kesto
