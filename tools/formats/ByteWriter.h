#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ByteReader.h"

// The twin of ByteReader for the project's own writers: appends fields in an explicit
// byte order and can patch a field written earlier (sizes known only at the end).
class ByteWriter {
public:
    using Order = ByteReader::Order;

    explicit ByteWriter(Order order = Order::Little) : order_(order) {}

    Order order() const { return order_; }
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v) { word(v, 2); }
    void u32(uint32_t v) { word(v, 4); }
    void u64(uint64_t v) { word(v, 8); }
    void raw(const void* data, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        if (count) bytes_.insert(bytes_.end(), p, p + count);
    }
    void raw(const std::vector<uint8_t>& data) { raw(data.data(), data.size()); }
    void zeros(size_t count) { bytes_.insert(bytes_.end(), count, uint8_t(0)); }

    // Overwrite a field written earlier at `offset`.
    void patch16(size_t offset, uint16_t v) { put(offset, v, 2); }
    void patch32(size_t offset, uint32_t v) { put(offset, v, 4); }

private:
    void word(uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i) {
            int shift = order_ == Order::Little ? 8 * i : 8 * (width - 1 - i);
            bytes_.push_back(static_cast<uint8_t>(v >> shift));
        }
    }

    void put(size_t offset, uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i) {
            int shift = order_ == Order::Little ? 8 * i : 8 * (width - 1 - i);
            bytes_.at(offset + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> shift);
        }
    }

    std::vector<uint8_t> bytes_;
    Order order_;
};
