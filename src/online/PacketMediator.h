#pragma once

#include <cstddef>
#include <cstdint>

// The sending side of a packet service: the network input buffer and the reliable block
// channel hand every packet they build to one of these, which puts it on the link. The two
// integers are the service's own addressing: source and destination channel for the input
// buffer, peer and flags (both 0) for the block channel.
class PacketMediator {
public:
    virtual ~PacketMediator() = default;
    // Put a packet on the link; false when it was refused.
    virtual bool send(int source, int destination, const uint8_t* data, size_t length) = 0;
};
