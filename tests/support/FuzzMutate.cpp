/*
 * Damages copies of seed files at random and feeds them to a fuzz entry inside a test. The driver
 * checks the untouched seeds first, then the mutated copies, then an empty input, and stops at the
 * first nonzero answer.
 */
#include "FuzzMutate.h"

#include <gtest/gtest.h>

#include <algorithm>

void fuzzMutate(std::vector<uint8_t>& b, std::mt19937& rng, size_t fieldSpan)
{
    static const uint32_t edges[] = {0, 1, 7, 8, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu, 0xFFFF, 0x10000};
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    switch (rng() % 5) {
    case 0:
        for (int i = 0, n = 1 + int(rng() % 8); i < n && !b.empty(); ++i) b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
        break;
    case 1:
        // Stopping 3 short of the size keeps all four bytes inside: with 10 bytes the offset is at
        // most 6, and the write ends at byte 9.
        if (b.size() >= 4) {
            // Header and table fields sit at multiples of 2 and 4 near the start.
            size_t at = pick(std::min<size_t>(b.size() - 3, fieldSpan)) & ~size_t(1);
            uint32_t v = edges[rng() % (sizeof edges / sizeof edges[0])];
            // Half the time the value is instead within 4 of the buffer's size, to probe bounds
            // checks.
            if (rng() % 2) v = uint32_t(b.size()) + uint32_t(rng() % 9) - 4;
            for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * (rng() % 2 ? i : 3 - i)));
        }
        break;
    // Only shortens, possibly to nothing, so the other cases must cope with an empty buffer.
    case 2: b.resize(pick(b.size() + 1)); break;
    case 3: b.insert(b.begin() + pick(b.size() + 1), 1 + rng() % 16, uint8_t(rng())); break;
    default:
        if (!b.empty()) b[pick(b.size())] = uint8_t(rng());
        break;
    }
}

void fuzzDrive(const std::vector<std::vector<uint8_t>>& seeds, int (*entry)(const uint8_t*, size_t), uint32_t seed,
               int rounds, size_t fieldSpan)
{
    ASSERT_FALSE(seeds.empty());
    std::mt19937 rng(seed);
    for (const std::vector<uint8_t>& s : seeds) ASSERT_EQ(entry(s.data(), s.size()), 0);
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, fieldSpan);
        ASSERT_EQ(entry(b.data(), b.size()), 0) << "round " << round;
    }
    ASSERT_EQ(entry(nullptr, 0), 0);
}
