#pragma once

// The library's CRC-32 (reflected 0xEDB88320, the zlib value with seed 0) and CRC-16/X-25
// (reflected 0x8408), each driven by a table the caller owns.

#include <cstdint>

namespace util {

void crc32MakeTable(uint32_t table[256]);
// CRC-32 of `length` bytes continuing from `seed` (0 starts a new value). The table is
// crc32MakeTable's (the only one it makes); the sum itself runs through zlib's crc32, the
// same CRC computed several bytes a step, an order of magnitude faster than a byte a step.
uint32_t crc32Calc(const uint32_t table[256], int32_t length, const void* bytes, uint32_t seed);

void crc16MakeTable(uint16_t table[256]);
// CRC-16 of `length` bytes continuing from `seed` (0 gives CRC-16/X-25).
uint16_t crc16Calc(const uint16_t table[256], int32_t length, const void* bytes, uint16_t seed);

} // namespace util
