// Runs the chain-seed file reader over pattern files made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Every accepted file is walked as
// the seed dropper walks it: every length's group, every record, its key and every cell.
// Under the asan preset every out-of-bounds read fails the run. The entry has libFuzzer's
// signature, so it can also be linked into a libFuzzer target.

#include "rules/ChainSeed.h"

#include "formats/ChainSeedWriter.h"
#include "support/FuzzMutate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

size_t g_accepted = 0;

Formats::ChainSeedPattern pattern(int keyColumn, int keyRow, int width, int height, uint32_t salt)
{
    Formats::ChainSeedPattern p;
    p.keyColumn = static_cast<uint8_t>(keyColumn);
    p.keyRow = static_cast<uint8_t>(keyRow);
    for (int i = 0; i < width * height; ++i) p.cells.push_back(static_cast<uint8_t>((i * 7 + salt) % 4));
    return p;
}

std::vector<uint8_t> seedFile(int first, int last, int width, int height, int perLength)
{
    Formats::ChainSeedSet set;
    set.colours = 3;
    set.width = width;
    set.height = height;
    for (int length = first; length <= last; ++length)
        for (int k = 0; k < perLength; ++k)
            set.byLength[length].push_back(pattern(k % width, (k * 5) % height, width, height, static_cast<uint32_t>(length + k)));
    return Formats::buildChainSeed(set);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy of exactly `size` bytes, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> copy(size ? new uint8_t[size] : nullptr);
    if (size) std::memcpy(copy.get(), data, size);
    Nubi::ChainSeed::PatternFile file;
    if (!file.attach(copy.get(), size, 3)) return 0;
    ++g_accepted;
    volatile int sum = 0;
    const int w = file.width();
    const int h = file.height();
    for (int length = file.firstLength() - 1; length <= file.lastLength() + 1; ++length) {
        const Nubi::ChainSeed::PatternFile::Group g = file.group(length);
        for (int k = 0; k < g.count; ++k) {
            const uint8_t* record = g.records + static_cast<size_t>(g.recordSize) * static_cast<size_t>(k);
            sum = sum + Nubi::ChainSeed::patternCell(record, w, h, record[0], record[1]);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) sum = sum + Nubi::ChainSeed::patternCell(record, w, h, c, r);
        }
    }
    return 0;
}

namespace {

TEST(ChainSeedFuzz, MutatedPatternFilesNeverCrashTheReader)
{
    const std::vector<std::vector<uint8_t>> seeds = {
        seedFile(3, 5, 6, 12, 2),
        seedFile(1, 1, 2, 2, 1),
        seedFile(4, 9, 8, 14, 3),
    };
    for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ASSERT_EQ(g_accepted, seeds.size());
    std::mt19937 rng(230117);
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, 64);
        ASSERT_EQ(LLVMFuzzerTestOneInput(b.data(), b.size()), 0);
    }
    // Some mutants must still be accepted, or the walk above was never exercised.
    EXPECT_GT(g_accepted, seeds.size() + 100);
    LLVMFuzzerTestOneInput(nullptr, 0);
}

} // namespace
