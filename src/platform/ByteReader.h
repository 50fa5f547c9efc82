#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The one reader for bytes that come from outside the program (files, packets). Every
// read names its byte order and is checked against the end; the first read that does
// not fit marks the reader failed, and a failed reader yields zeros from then on, so a
// parser can read a whole record and test `ok()` once.
class ByteReader {
public:
    enum class Order { Little, Big };

    ByteReader(const void* data, size_t size, Order order = Order::Little)
        : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0), order_(order) {}

    bool ok() const { return !failed_; }
    size_t position() const { return position_; }
    size_t size() const { return size_; }
    size_t remaining() const { return failed_ ? 0 : size_ - position_; }
    Order order() const { return order_; }
    void setOrder(Order order) { order_ = order; }

    uint8_t u8() { uint8_t v = 0; take(&v, 1); return v; }
    uint16_t u16() { return static_cast<uint16_t>(word(2)); }
    uint32_t u32() { return static_cast<uint32_t>(word(4)); }
    uint64_t u64() { return word(8); }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    int32_t s32() { return static_cast<int32_t>(u32()); }

    // Copy `count` raw bytes; on failure the destination is zero-filled.
    bool bytes(void* out, size_t count)
    {
        if (!take(out, count)) {
            if (out && count) std::memset(out, 0, count);
            return false;
        }
        return true;
    }

    // A pointer to the next `count` bytes, advancing past them; null when they do not fit.
    const uint8_t* view(size_t count)
    {
        if (!fits(count)) return fail();
        const uint8_t* p = data_ + position_;
        position_ += count;
        return p;
    }

    bool skip(size_t count) { return view(count) != nullptr || count == 0; }

    // Move to an absolute offset; an offset past the end fails the reader.
    bool seek(size_t offset)
    {
        if (failed_ || offset > size_) { fail(); return false; }
        position_ = offset;
        return true;
    }

private:
    bool fits(size_t count) const { return !failed_ && count <= size_ - position_; }
    const uint8_t* fail() { failed_ = true; return nullptr; }

    bool take(void* out, size_t count)
    {
        const uint8_t* p = view(count);
        if (!p) return count == 0 && !failed_;
        if (count) std::memcpy(out, p, count);
        return true;
    }

    uint64_t word(int width)
    {
        uint8_t b[8] = {};
        if (!take(b, static_cast<size_t>(width))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            int shift = order_ == Order::Little ? 8 * i : 8 * (width - 1 - i);
            v |= static_cast<uint64_t>(b[i]) << shift;
        }
        return v;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    Order order_;
    bool failed_ = false;
};
