/*
 * Encodes a STUN message by writing a zero length first and patching it once the attributes are in
 * place.
 */
#include "StunWriter.h"

#include "ByteWriter.h"

namespace Formats {

std::vector<uint8_t> stunMessage(uint16_t type, const std::vector<StunAttribute>& attributes, uint8_t tidByte)
{
    ByteWriter out(ByteWriter::Order::Big);
    out.u16(type);
    out.u16(0);  // the length, patched below
    out.u32(0x2112A442);
    for (int i = 0; i < 12; ++i) out.u8(tidByte);
    for (const auto& [kind, value] : attributes) {
        out.u16(kind);
        out.u16(uint16_t(value.size()));
        out.raw(value);
        while (out.size() % 4) out.u8(0);
    }
    // The 20-byte header is not counted, but padding is: one attribute with a 5-byte value gives 4
    // + 5 + 3 = 12.
    out.patch16(2, uint16_t(out.size() - 20));
    return out.take();
}

std::vector<uint8_t> stunLoopbackAddress()
{
    return {0x00, 0x01, 0xE1, 0x12, 0x5E, 0x12, 0xA4, 0x43};
}

} // namespace Formats
