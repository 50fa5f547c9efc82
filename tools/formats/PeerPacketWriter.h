#pragma once

// The packets matched peers exchange, written field by field for test fixtures, fuzz seeds
// and hostile cases: the reliable block channel's packet, a matching message, and the
// network input buffer's packet. Counts are written as given, so a fixture can claim more
// than it carries. Little-endian, like every sender of this platform.

#include <cstdint>
#include <vector>

namespace Formats {

struct ReliableBlockFields {
    uint32_t sequence = 0;
    uint16_t resendCount = 0;
    std::vector<uint8_t> payload;
    // The length field; -1 writes the payload's size.
    int lengthField = -1;
};

// {magic, A, B, acknowledgements, blocks}; ackCountField / blockCountField -1 write the
// sizes of the lists.
std::vector<uint8_t> reliablePacket(const std::vector<uint32_t>& acknowledgements,
                                    const std::vector<ReliableBlockFields>& blocks, uint32_t magic = 0xDEADBEEF,
                                    int ackCountField = -1, int blockCountField = -1);

// {u16 kind, u16 length, payload}; lengthField -1 writes the payload's size.
std::vector<uint8_t> matchingMessage(uint16_t kind, const std::vector<uint8_t>& payload, int lengthField = -1);

// {u32 first frame, u32 acknowledgement, u16 frames, byte generation, byte destination x 16 +
// source, frames}; framesField -1 writes frames.size() / frameSize. Padded with zeros to a
// multiple of 4 like the game's own packets.
std::vector<uint8_t> inputBufferPacket(uint32_t firstFrame, uint32_t acknowledgement, uint8_t generation,
                                       int destination, int source, const std::vector<uint8_t>& frames,
                                       int framesField = -1, int frameSize = 1);

} // namespace Formats
