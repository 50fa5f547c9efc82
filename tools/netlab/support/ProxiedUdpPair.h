#pragma once

#include "UdpProxy.h"

#include <cstdint>

namespace support {

// Two UDP sockets on loopback, each connected to its own side of a proxy that stands
// between them: what one sends, the proxy delays, drops or passes on to the other.
struct ProxiedUdpPair {
    explicit ProxiedUdpPair(uint32_t proxySeed);
    ~ProxiedUdpPair();
    ProxiedUdpPair(const ProxiedUdpPair&) = delete;
    ProxiedUdpPair& operator=(const ProxiedUdpPair&) = delete;

    uint16_t portA = 0, portB = 0;
    int fdA = -1, fdB = -1;
    UdpProxy proxy;
    // False when a socket, the proxy or a connection could not be set up.
    bool ok = false;
};

} // namespace support
