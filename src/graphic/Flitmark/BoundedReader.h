#pragma once

#include <cstddef>
#include <cstdint>

// Bounded little-endian reader over layout bytes. Every read is checked against the end;
// the first read that does not fit marks the reader failed, and a failed reader yields
// zeros from then on, so a check can read a whole record and test ok() once.
// (Kept private to the UI library until the game's shared byte reader is in place.)

namespace Flitmark {

class BoundedReader {
public:
    BoundedReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    bool ok() const { return !failed_; }
    size_t size() const { return size_; }
    size_t position() const { return position_; }

    // Move to an absolute offset; an offset past the end fails the reader.
    bool seek(size_t offset)
    {
        if (failed_ || offset > size_)
            return fail();
        position_ = offset;
        return true;
    }
    // True when `count` bytes from `offset` lie inside the data (no overflow); fails otherwise.
    bool require(size_t offset, size_t count)
    {
        if (failed_ || offset > size_ || count > size_ - offset)
            return fail();
        return true;
    }

    uint8_t u8() { return static_cast<uint8_t>(word(1)); }
    uint16_t u16() { return static_cast<uint16_t>(word(2)); }
    uint32_t u32() { return static_cast<uint32_t>(word(4)); }
    uint64_t u64() { return word(8); }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    int32_t s32() { return static_cast<int32_t>(u32()); }

    uint8_t u8At(size_t offset) { return seek(offset) ? u8() : 0; }
    uint16_t u16At(size_t offset) { return seek(offset) ? u16() : 0; }
    int16_t s16At(size_t offset) { return seek(offset) ? s16() : 0; }
    uint32_t u32At(size_t offset) { return seek(offset) ? u32() : 0; }
    uint64_t u64At(size_t offset) { return seek(offset) ? u64() : 0; }

    bool fail()
    {
        failed_ = true;
        return false;
    }

private:
    uint64_t word(int width)
    {
        if (failed_ || static_cast<size_t>(width) > size_ - position_) {
            fail();
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(data_[position_ + static_cast<size_t>(i)]) << (8 * i);
        position_ += static_cast<size_t>(width);
        return v;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool failed_ = false;
};

} // namespace Flitmark
