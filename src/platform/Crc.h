#pragma once

#include <cstddef>
#include <cstdint>

// The game's own CRC: the table of the non-reflected CRC-32 (polynomial 0x04C11DB7,
// MSB first) applied with the right-shifting update. Its results differ from both
// standard CRC-32 forms; archive keys and stored checksums depend on exactly this.

// One full pass over `length` bytes: all ones in, complement out.
uint32_t crcCompute(const void* bytes, size_t length);

// The 16-bit key of a name: the low 16 bits of the CRC; null bytes give 0.
uint16_t crcNameHash16(const void* bytes, size_t length);

// The CRC of exactly 4096 bytes; null gives 0.
uint32_t crcBlock4096(const void* bytes);

namespace Math {

// A running CRC with the usual reset, update and final steps.
class clsOOCrc32IEEE {
public:
    virtual ~clsOOCrc32IEEE() = default;
    // Start a new value (all ones).
    virtual void reset();
    // Fold bytes in; null bytes with a non-zero length fail.
    virtual bool update(const void* bytes, size_t length);
    // Write the complement of the running value as a 32-bit word; needs size >= 4.
    virtual bool final(void* output, size_t size);
    // Bytes of the digest.
    virtual size_t digestSize() const { return 4; }

    uint32_t value() const { return value_; }

private:
    uint32_t value_ = 0xFFFFFFFFu;
};

} // namespace Math
