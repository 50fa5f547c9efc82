// Runs the archive reader's fuzz entry over archives made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run.

#include "support/ArchiveFuzzTarget.h"

#include "formats/NarcWriter.h"
#include "support/TempAssetRoot.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> corpus()
{
    std::vector<Bytes> seeds;
    for (auto order : {ByteWriter::Order::Little, ByteWriter::Order::Big}) {
        Formats::NarcWriter w;
        w.add(patternBytes(40, 1));
        w.add({});
        w.add(patternBytes(300, 2), true);
        w.add(patternBytes(7, 3));
        seeds.push_back(w.build(order));
        seeds.push_back(Formats::NarcWriter().build(order));
    }
    seeds.push_back(Formats::packComp(patternBytes(500, 4)));
    return seeds;
}

// One random change: flipped bytes, an edge value written over a field, a cut, or growth.
void mutate(Bytes& b, std::mt19937& rng)
{
    static const uint32_t edges[] = {0, 1, 7, 8, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu, 0xFFFF, 0x10000};
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    switch (rng() % 5) {
    case 0:
        for (int i = 0, n = 1 + int(rng() % 8); i < n && !b.empty(); ++i) b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
        break;
    case 1:
        if (b.size() >= 4) {
            // Header and table fields sit at multiples of 2 and 4 near the start.
            size_t at = pick(std::min<size_t>(b.size() - 3, 96)) & ~size_t(1);
            uint32_t v = edges[rng() % (sizeof edges / sizeof edges[0])];
            if (rng() % 2) v = uint32_t(b.size()) + uint32_t(rng() % 9) - 4;
            for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * (rng() % 2 ? i : 3 - i)));
        }
        break;
    case 2: b.resize(pick(b.size() + 1)); break;
    case 3: b.insert(b.begin() + pick(b.size() + 1), 1 + rng() % 16, uint8_t(rng())); break;
    default:
        if (!b.empty()) b[pick(b.size())] = uint8_t(rng());
        break;
    }
}

TEST(ArchiveFuzz, MutatedArchivesNeverCrashTheReader)
{
    std::mt19937 rng(20240611);
    const std::vector<Bytes> seeds = corpus();
    for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
    for (int round = 0; round < 4000; ++round) {
        Bytes b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) mutate(b, rng);
        ASSERT_EQ(LLVMFuzzerTestOneInput(b.data(), b.size()), 0);
    }
    LLVMFuzzerTestOneInput(nullptr, 0);
}

} // namespace
