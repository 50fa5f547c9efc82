/*
 * Computes a table-driven 32-bit CRC, either in one call or piece by piece. The table is built at
 * compile time, and both routes pass through crcFold, so they share one update step: the free
 * functions start from all ones and complement the result, while the class keeps the
 * uncomplemented value between updates and complements only a copy in final. Splitting the same
 * bytes over several updates therefore gives the same result as one crcCompute call. A class
 * object must be reset before it hashes an unrelated message.
 */
#include "platform/Crc.h"

#include <array>
#include <cstring>

namespace {

// Each entry is what remains of its index after eight shift steps from the top byte, with the
// polynomial folded in whenever a set bit falls off the top.
constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // The index starts in the top byte because bits leave from the left.
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();
// Pins the table's direction: for index 1 the single set bit reaches the top after seven shifts,
// and the eighth drops it and leaves just the polynomial. A table built for right shifts would
// fail here.
static_assert(kTable[1] == 0x04C11DB7u);

// The low byte of the value, mixed with the input byte, picks the table entry. From all ones, the
// byte 0xFE gives index 0xFF ^ 0xFE = 1, so the new value is 0x00FFFFFF ^ 0x04C11DB7 = 0x043EE248.
// A zero length returns the value unchanged and never reads the pointer.
uint32_t crcFold(uint32_t value, const uint8_t* p, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        value = (value >> 8) ^ kTable[(value ^ p[i]) & 0xFFu];
    return value;
}

} // namespace

uint32_t crcCompute(const void* bytes, size_t length)
{
    // With no bytes the all-ones start is simply complemented, so empty input gives 0.
    return ~crcFold(0xFFFFFFFFu, static_cast<const uint8_t*>(bytes), length);
}

// Computed locally rather than through one shared running value, so two threads hashing
// names at once cannot mix their states.
uint16_t crcNameHash16(const void* bytes, size_t length)
{
    // Needed because crcFold reads the pointer without a check. The result 0 is not unique to
    // null: an empty name also gives it.
    if (!bytes)
        return 0;
    return static_cast<uint16_t>(crcCompute(bytes, length) & 0xFFFFu);
}

uint32_t crcBlock4096(const void* bytes)
{
    if (!bytes)
        return 0;
    // The length is fixed, so the caller's buffer must hold at least 4096 readable bytes.
    return crcCompute(bytes, 4096);
}

namespace Math {

void clsOOCrc32IEEE::reset() { value_ = 0xFFFFFFFFu; }

bool clsOOCrc32IEEE::update(const void* bytes, size_t length)
{
    // Tested before the pointer, so null with a zero length succeeds and leaves the value alone.
    if (length == 0)
        return true;
    // A failed update does not touch the running value, so hashing can go on from where it was.
    if (!bytes)
        return false;
    value_ = crcFold(value_, static_cast<const uint8_t*>(bytes), length);
    return true;
}

bool clsOOCrc32IEEE::final(void* output, size_t size)
{
    if (!output || size < 4)
        return false;
    // The complement goes into a local, so value_ stays as it was: final can be called again with
    // the same result, and later updates continue the same message.
    const uint32_t result = ~value_;
    // Copying bytes puts no alignment demand on the output; the word is written in the machine's
    // own byte order, and only 4 bytes are written even when size is larger.
    std::memcpy(output, &result, 4);
    return true;
}

} // namespace Math
