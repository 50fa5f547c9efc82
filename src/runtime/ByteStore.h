#pragma once

#include <cstdint>

// Little-endian stores into a buffer whose room the caller has checked: the writing side of
// the packets the game builds itself (outside bytes are read through ByteReader).
inline void storeU16Le(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void storeU32Le(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
