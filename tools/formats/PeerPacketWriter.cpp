/*
 * Serialises three peer packet layouts, each function filling its own ByteWriter and handing the
 * buffer over with take(), so calls share nothing. A negative count or length argument means the
 * field is derived from the data. Any other value goes out cut to 16 bits and leaves the amount of
 * data that follows unchanged.
 */
#include "PeerPacketWriter.h"

#include "ByteWriter.h"

namespace Formats {

std::vector<uint8_t> reliablePacket(const std::vector<uint32_t>& acknowledgements,
                                    const std::vector<ReliableBlockFields>& blocks, uint32_t magic, int ackCountField,
                                    int blockCountField)
{
    ByteWriter w;
    w.u32(magic);
    // An override of 5 with two acknowledgements writes 5 here, and the loop below still writes
    // two.
    w.u16(static_cast<uint16_t>(ackCountField < 0 ? acknowledgements.size() : static_cast<size_t>(ackCountField)));
    w.u16(static_cast<uint16_t>(blockCountField < 0 ? blocks.size() : static_cast<size_t>(blockCountField)));
    for (uint32_t a : acknowledgements) w.u32(a);
    for (const ReliableBlockFields& b : blocks) {
        w.u32(b.sequence);
        w.u16(b.resendCount);
        w.u16(static_cast<uint16_t>(b.lengthField < 0 ? b.payload.size() : static_cast<size_t>(b.lengthField)));
        w.raw(b.payload);
    }
    return w.take();
}

std::vector<uint8_t> matchingMessage(uint16_t kind, const std::vector<uint8_t>& payload, int lengthField)
{
    ByteWriter w;
    w.u16(kind);
    w.u16(static_cast<uint16_t>(lengthField < 0 ? payload.size() : static_cast<size_t>(lengthField)));
    // Byte by byte: GCC 12 misreads a range insert into a vector this small as an overflow.
    for (uint8_t b : payload) w.u8(b);
    return w.take();
}

std::vector<uint8_t> inputBufferPacket(uint32_t firstFrame, uint32_t acknowledgement, uint8_t generation,
                                       int destination, int source, const std::vector<uint8_t>& frames,
                                       int framesField, int frameSize)
{
    ByteWriter w;
    w.u32(firstFrame);
    w.u32(acknowledgement);
    // With frameSize 4, 12 bytes count as 3 frames. A frameSize of zero or less is taken as 1,
    // which keeps the division defined.
    const size_t count = framesField < 0 ? frames.size() / static_cast<size_t>(frameSize > 0 ? frameSize : 1)
                                         : static_cast<size_t>(framesField);
    w.u16(static_cast<uint16_t>(count));
    w.u8(generation);
    // Both numbers keep their low four bits: destination 2 and source 1 give 0x21.
    w.u8(static_cast<uint8_t>(((destination & 15) << 4) | (source & 15)));
    w.raw(frames);
    while (w.size() % 4) w.u8(0);
    return w.take();
}

} // namespace Formats
