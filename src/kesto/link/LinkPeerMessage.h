#pragma once

// The encoder and decoder branches for the library's own peer messages (connectivity
// confirmation, line quality, application data), direct or framed as TURN channel data.

#include "kesto/link/LinkPacket.h"

namespace ux::kesto::peer {

// Encode a packet that holds none of the STUN/TURN request records; results as
// buildLinkPacket.
int buildPeerMessage(const SendPacket& packet, uint8_t* out, uint32_t capacity, uint32_t* outLength,
                     const uint8_t* key, uint64_t keyLength, int32_t sendTimeMs);

// Decode a datagram classified as a peer message (`framed`: behind 4 bytes of channel-data
// framing); results as parseLinkPacket. The size has been checked against the minimum.
int parsePeerMessage(ReceivePacketPtr& outPacket, const uint8_t* data, uint32_t size, bool framed,
                     const uint8_t* key, uint64_t keyLength);

} // namespace ux::kesto::peer
