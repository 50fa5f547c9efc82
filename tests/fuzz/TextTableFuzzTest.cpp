// Runs the text-table reader's fuzz entry over tables made by the project's writer and
// mutated at random (a fixed seed, so a failure repeats). Under the asan preset every
// out-of-bounds read or undefined step fails the run. The entry has libFuzzer's signature,
// so it can also be linked into a libFuzzer target.

#include "graphic/ResText.h"
#include "graphic/TextCodes.h"

#include "formats/MtxWriter.h"
#include "runtime/Memory.h"
#include "support/FuzzMutate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

size_t g_accepted = 0;

} // namespace

// Attach the bytes as a table and walk every message of every row to its end tag, bounded
// by the table's end, as the message manager does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResText table(nullptr);
    void* image = nullptr;
    if (data && size) {
        image = memAlloc(size, kHeapThreadDefault, 16, 0);
        std::memcpy(image, data, size);
    }
    if (!table.attach(image, size)) return 0;
    ++g_accepted;
    volatile uint32_t sum = 0;
    for (int row = -1; row <= table.rowCount(); ++row) {
        for (int column = -1; column <= table.columnCount(row); ++column) {
            const char16_t* p = table.message(row, column);
            for (; p && p < table.textEnd() && *p != TextCode::kTagEnd; ++p) sum = sum + *p;
        }
    }
    return 0;
}

namespace {

TEST(TextTableFuzz, MutatedTablesNeverCrashTheReader)
{
    Formats::MtxOptions open;
    open.appendEndTags = false;
    const std::vector<std::vector<uint8_t>> seeds = {
        Formats::buildMtx({{u"a"}}),
        Formats::buildMtx({{u"one", u"two", u"three"}, {}, {u"x\xF8FDy"}}),
        Formats::buildMtx({{u""}, {u"", u""}, {u"long message text"}}, open),
    };
    std::mt19937 rng(771177);
    for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ASSERT_EQ(g_accepted, seeds.size());
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> b = seeds[rng() % seeds.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n) fuzzMutate(b, rng, 128);
        ASSERT_EQ(LLVMFuzzerTestOneInput(b.data(), b.size()), 0);
    }
    // Some mutants must still parse, or the walk above was never exercised.
    EXPECT_GT(g_accepted, seeds.size() + 100);
    LLVMFuzzerTestOneInput(nullptr, 0);
}

} // namespace
