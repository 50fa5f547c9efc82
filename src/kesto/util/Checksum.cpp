/*
 * Builds lookup tables for two reflected CRCs and computes checksums that can be continued block
 * by block, by passing one result as the next seed. The CRC-16 loop reads the caller's table, so
 * crc16MakeTable must fill it first.
 */
#include "kesto/util/Checksum.h"

#include <zlib.h>

namespace util {

void crc32MakeTable(uint32_t table[256])
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = 0;
        uint32_t bits = i;
        // Entry 128 shows the steps: seven rounds only shift its set bit down, the eighth finds it
        // at bit 0 and leaves the bare polynomial 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit) {
            const bool differ = ((value ^ bits) & 1u) != 0;
            value >>= 1;
            if (differ)
                value ^= 0xEDB88320u;
            bits >>= 1;
        }
        table[i] = value;
    }
}

uint32_t crc32Calc(const uint32_t table[256], int32_t length, const void* bytes, uint32_t seed)
{
    (void)table;
    // zlib answers 0 for a null buffer whatever the seed; no bytes leave the seed as it is.
    if (length <= 0 || !bytes)
        return seed;
    return static_cast<uint32_t>(crc32(seed, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

void crc16MakeTable(uint16_t table[256])
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t value = 0;
        uint32_t bits = i;
        for (int bit = 0; bit < 8; ++bit) {
            const bool differ = ((value ^ bits) & 1u) != 0;
            value = static_cast<uint16_t>(value >> 1);
            if (differ)
                value ^= 0x8408u;
            bits >>= 1;
        }
        table[i] = value;
    }
}

uint16_t crc16Calc(const uint16_t table[256], int32_t length, const void* bytes, uint16_t seed)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Inverting on entry and on exit makes results chain: seed 0 starts the register at 0xFFFF,
    // and a returned value is inverted back to the register it came from. A length of 0 returns
    // the seed.
    uint16_t value = static_cast<uint16_t>(~seed);
    for (int32_t i = 0; i < length; ++i)
        value = static_cast<uint16_t>((value >> 8) ^ table[(value ^ p[i]) & 0xFFu]);
    return static_cast<uint16_t>(~value);
}

} // namespace util
