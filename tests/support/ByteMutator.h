#pragma once

// Random mutations of a seed datagram for the fuzz-style tests: bit flips, byte overwrites,
// inserts, erases, truncations and copies of a span, a few per step.

#include <cstdint>
#include <random>
#include <vector>

namespace support {

inline void mutateBytes(std::vector<uint8_t>& bytes, std::mt19937& noise)
{
    const int steps = 1 + int(noise() % 4);
    for (int s = 0; s < steps; ++s) {
        const size_t at = bytes.empty() ? 0 : noise() % bytes.size();
        switch (noise() % 7) {
        case 0:
            if (!bytes.empty())
                bytes[at] ^= static_cast<uint8_t>(1u << (noise() % 8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[at] = static_cast<uint8_t>(noise());
            break;
        case 2:
            bytes.insert(bytes.begin() + long(at), static_cast<uint8_t>(noise()));
            break;
        case 3:
            if (!bytes.empty())
                bytes.erase(bytes.begin() + long(at));
            break;
        case 4:
            bytes.resize(at);
            break;
        case 5: {
            // Lengths live in 16-bit fields: set one to a boundary value.
            if (bytes.size() >= 2) {
                const uint16_t values[] = {0, 1, 3, 4, 5, 8, 0x7FFF, 0xFFFF};
                const uint16_t v = values[noise() % 8];
                const size_t p = at & ~size_t(1);
                if (p + 1 < bytes.size()) {
                    bytes[p] = uint8_t(v >> 8);
                    bytes[p + 1] = uint8_t(v);
                }
            }
            break;
        }
        default:
            if (bytes.size() > 1) {
                const size_t from = noise() % bytes.size();
                const size_t count = 1 + noise() % (bytes.size() - from);
                std::vector<uint8_t> span(bytes.begin() + long(from), bytes.begin() + long(from + count));
                bytes.insert(bytes.begin() + long(at), span.begin(), span.end());
            }
            break;
        }
    }
}

} // namespace support
