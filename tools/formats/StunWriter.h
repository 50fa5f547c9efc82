#pragma once

// STUN and TURN messages as a server sends them, for test fixtures and fuzz seeds: a 20-byte
// header (type, length, the magic cookie, a transaction ID) and attributes, each padded to
// four bytes, big-endian. It writes bytes on its own, so the link's decoder is checked
// against an encoder that is not its twin.

#include <cstdint>
#include <utility>
#include <vector>

namespace Formats {

using StunAttribute = std::pair<uint16_t, std::vector<uint8_t>>;

// One message of `type`; every byte of the transaction ID is `tidByte`.
std::vector<uint8_t> stunMessage(uint16_t type, const std::vector<StunAttribute>& attributes, uint8_t tidByte = 7);

// An (XOR-)address attribute's value for IPv4 127.0.0.1 port 49152 when read as XOR-mapped.
std::vector<uint8_t> stunLoopbackAddress();

} // namespace Formats
