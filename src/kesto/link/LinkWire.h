#pragma once

// Big-endian field access for the link's datagrams. Callers check every offset against the
// datagram size before reading.

#include "platform/ByteReader.h"

#include <cstdint>

namespace ux::kesto::wire {

inline uint16_t get16(const uint8_t* p) { return ByteReader(p, 2, ByteReader::Order::Big).u16(); }
inline uint32_t get32(const uint8_t* p) { return ByteReader(p, 4, ByteReader::Order::Big).u32(); }
inline void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace ux::kesto::wire
