/*
 * Applies one of five kinds of change, drawn from the caller's generator, to the bytes in place;
 * an empty buffer can only grow or stay empty.
 */
#include "FuzzMutator.h"

#include <algorithm>

void fuzzMutate(std::vector<uint8_t>& b, std::mt19937& rng, size_t fieldArea)
{
    static const uint64_t edges[] = {0, 1, 2, 7, 8, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u,
                                     0xFFFFFFFFu, 0xFFFFFFFFFFFFFFF8ull, 0x8000000000000000ull};
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    switch (rng() % 5) {
    case 0:
        for (int i = 0, n = 1 + int(rng() % 8); i < n && !b.empty(); ++i) b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
        break;
    case 1: {
        const size_t width = size_t(2) << (rng() % 3);
        if (b.size() < width) break;
        // Rounding the start down to even cannot leave the range: 10 bytes and width 4 allow 0 to
        // 6, and 5 becomes 4.
        const size_t at = pick(std::min(b.size() - width + 1, fieldArea)) & ~size_t(1);
        uint64_t v = edges[rng() % (sizeof edges / sizeof edges[0])];
        // About one value in three lies within 8 of the buffer's size instead.
        if (rng() % 3 == 0) v = uint64_t(b.size()) + (rng() % 17) - 8;
        for (size_t i = 0; i < width; ++i) b[at + i] = uint8_t(v >> (8 * i));
        break;
    }
    case 2: b.resize(pick(b.size() + 1)); break;
    case 3: b.insert(b.begin() + std::ptrdiff_t(pick(b.size() + 1)), 1 + rng() % 16, uint8_t(rng())); break;
    default:
        if (!b.empty()) b[pick(b.size())] = uint8_t(rng());
        break;
    }
}
