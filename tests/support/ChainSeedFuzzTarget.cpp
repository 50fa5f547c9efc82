/*
 * Attaches arbitrary bytes as a pattern file and, if they are accepted, reads the cells of its
 * records, so that a header that leads a read out of the buffer shows up under a memory checker.
 * The seeds come from the project's writer with 3 colours, the number attach is called with. A
 * count kept across calls tells the caller how many inputs got past attach.
 */
#include "ChainSeedFuzzTarget.h"

#include "rules/ChainSeed.h"

#include "formats/ChainSeedWriter.h"

#include <cstring>
#include <memory>

namespace {

size_t g_accepted = 0;

Formats::ChainSeedPattern pattern(int keyColumn, int keyRow, int width, int height, uint32_t salt)
{
    Formats::ChainSeedPattern p;
    p.keyColumn = static_cast<uint8_t>(keyColumn);
    p.keyRow = static_cast<uint8_t>(keyRow);
    // Cell values cycle through 0 to 3: salt 3 gives 3, 2, 1, 0.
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

extern "C" int chainSeedFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // A private copy of exactly `size` bytes, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> copy(size ? new uint8_t[size] : nullptr);
    if (size) std::memcpy(copy.get(), data, size);
    Nubi::ChainSeed::PatternFile file;
    if (!file.attach(copy.get(), size, 3)) return 0;
    ++g_accepted;
    // Volatile, so the compiler cannot drop reads whose results go nowhere else.
    volatile int sum = 0;
    const int w = file.width();
    const int h = file.height();
    // One length below the first and one above the last are asked for too, to try group outside
    // its range.
    for (int length = file.firstLength() - 1; length <= file.lastLength() + 1; ++length) {
        const Nubi::ChainSeed::PatternFile::Group g = file.group(length);
        for (int k = 0; k < g.count; ++k) {
            const uint8_t* record = g.records + static_cast<size_t>(g.recordSize) * static_cast<size_t>(k);
            // The record's own first two bytes serve as column and row here, so the position comes
            // straight from the input.
            sum = sum + Nubi::ChainSeed::patternCell(record, w, h, record[0], record[1]);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) sum = sum + Nubi::ChainSeed::patternCell(record, w, h, c, r);
        }
    }
    return 0;
}

size_t chainSeedFuzzAccepted()
{
    return g_accepted;
}

std::vector<std::vector<uint8_t>> chainSeedFuzzSeeds()
{
    return {seedFile(3, 5, 6, 12, 2), seedFile(1, 1, 2, 2, 1), seedFile(4, 9, 8, 14, 3)};
}
