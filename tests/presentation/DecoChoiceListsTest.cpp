// The decoration choice lists: built-ins in menu order, installed content appended by id,
// the music slots, and release of the arrays (twice, rebuilt, never built).
#include <gtest/gtest.h>

#include <vector>

#include "presentation/DecoChoiceLists.h"
#include "runtime/DownloadContent.h"
#include "runtime/Memory.h"

using Nubi::P2P::DecoChoiceLists;
using Nubi::P2P::DecoChoiceListsHolder;
using Nubi::P2P::decoBuildChoiceLists;
using Nubi::P2P::decoCollectContent;
using Nubi::P2P::decoFreeChoiceLists;

namespace {

std::vector<int32_t> entries(const int32_t* array, int count) { return std::vector<int32_t>(array, array + count); }

} // namespace

TEST(DecoChoiceLists, WithoutContentTheListsHoldTheBuiltIns)
{
    DecoChoiceListsHolder lists;
    uint8_t status[kContentStatusEntries] = {};
    decoBuildChoiceLists(&lists, status);
    ASSERT_EQ(lists.backgroundCount, 41);
    ASSERT_EQ(lists.skinCount, 15);
    ASSERT_EQ(lists.musicCount, 43);
    const std::vector<int32_t> order = {3,  4,  5,  8,  7,  6,  9,  10, 11, 12, 13, 14, 21, 17,
                                        18, 22, 32, 19, 20, 24, 33, 23, 26, 27, 28, 29, 25, 31,
                                        30, 15, 16, 39, 40, 41, 42, 43, 34, 35, 36, 37, 38};
    EXPECT_EQ(entries(lists.backgrounds, 41), order);
    for (int n = 0; n < 15; ++n) EXPECT_EQ(lists.skins[n], n);
    // -2 (no particular music), then 1-45 without 15, 34 and 36; each slot is its own id.
    EXPECT_EQ(lists.music[0], -2);
    EXPECT_EQ(lists.musicSlots[0], -1);
    int expected = 1;
    for (int n = 1; n < 43; ++n, ++expected) {
        while (expected == 15 || expected == 34 || expected == 36) ++expected;
        EXPECT_EQ(lists.music[n], expected) << n;
        EXPECT_EQ(lists.musicSlots[n], expected) << n;
    }
}

TEST(DecoChoiceLists, InstalledContentJoinsAtTheEndInIdOrder)
{
    struct Case {
        int content;
        int background, skin, music;  // the value the content adds (-1: none)
    };
    const Case cases[] = {
        {201, 44, -1, -1}, {300, 143, -1, -1}, {101, -1, -1, 47}, {200, -1, -1, 146},
        {401, -1, 15, -1}, {500, -1, 114, -1}, {301, -1, -1, -1}, {400, -1, -1, -1},
        {100, -1, -1, -1}, {501, -1, -1, -1}, {700, -1, -1, -1},
    };
    for (const Case& c : cases) {
        uint8_t status[kContentStatusEntries] = {};
        status[c.content] = 2;
        DecoChoiceListsHolder lists;
        decoBuildChoiceLists(&lists, status);
        EXPECT_EQ(lists.backgroundCount, c.background < 0 ? 41 : 42) << c.content;
        EXPECT_EQ(lists.skinCount, c.skin < 0 ? 15 : 16) << c.content;
        EXPECT_EQ(lists.musicCount, c.music < 0 ? 43 : 44) << c.content;
        if (c.background >= 0) { EXPECT_EQ(lists.backgrounds[41], c.background); }
        if (c.skin >= 0) { EXPECT_EQ(lists.skins[15], c.skin); }
        if (c.music >= 0) {
            EXPECT_EQ(lists.music[43], c.music);
            EXPECT_EQ(lists.musicSlots[43], -1);
        }
    }
    // Several at once keep ascending content order whatever the table's order of writing.
    uint8_t status[kContentStatusEntries] = {};
    status[260] = status[203] = status[201] = 2;
    DecoChoiceListsHolder lists;
    decoBuildChoiceLists(&lists, status);
    ASSERT_EQ(lists.backgroundCount, 44);
    EXPECT_EQ(entries(lists.backgrounds + 41, 3), (std::vector<int32_t>{44, 46, 103}));
}

TEST(DecoChoiceLists, OnlyInstalledStatusCounts)
{
    for (uint8_t state : {uint8_t(0), uint8_t(1), uint8_t(3), uint8_t(4), uint8_t(255)}) {
        uint8_t status[kContentStatusEntries] = {};
        for (int id = 101; id <= 500; ++id) status[id] = state;
        DecoChoiceListsHolder lists;
        decoBuildChoiceLists(&lists, status);
        EXPECT_EQ(lists.backgroundCount, 41) << int(state);
        EXPECT_EQ(lists.skinCount, 15) << int(state);
        EXPECT_EQ(lists.musicCount, 43) << int(state);
    }
}

TEST(DecoChoiceLists, EverythingInstalledFillsEachListToItsLongest)
{
    uint8_t status[kContentStatusEntries] = {};
    for (int id = 0; id < kContentStatusEntries; ++id) status[id] = 2;
    DecoChoiceListsHolder lists;
    decoBuildChoiceLists(&lists, status);
    EXPECT_EQ(lists.backgroundCount, 141);
    EXPECT_EQ(lists.skinCount, 115);
    EXPECT_EQ(lists.musicCount, 143);
    EXPECT_EQ(lists.music[142], 146);
    EXPECT_EQ(lists.backgrounds[140], 143);
}

TEST(DecoChoiceLists, CollectingNeverLooksPastTheLastContentId)
{
    // A table that ends at id 700: a base of 650 must not read ids 701-749.
    std::vector<uint8_t> status(kContentStatusEntries, 2);
    uint32_t set[4] = {};
    decoCollectContent(set, 650, status.data());
    for (int k = 0; k < 100; ++k) EXPECT_EQ((set[k / 32] >> (k % 32)) & 1u, k <= 50 ? 1u : 0u) << k;
    // Bits are only added.
    uint32_t kept[4] = {0, 0, 0, 0x80000000u};
    decoCollectContent(kept, 101, std::vector<uint8_t>(kContentStatusEntries, 0).data());
    EXPECT_EQ(kept[3], 0x80000000u);
}

TEST(DecoChoiceLists, FreeingTwiceOrNeverBuiltReleasesNothingMore)
{
    DecoChoiceLists never;
    decoFreeChoiceLists(&never);
    decoFreeChoiceLists(nullptr);
    decoBuildChoiceLists(nullptr);
    EXPECT_EQ(never.backgrounds, nullptr);

    DecoChoiceLists lists;
    decoBuildChoiceLists(&lists, nullptr);
    decoFreeChoiceLists(&lists);
    EXPECT_EQ(lists.backgrounds, nullptr);
    EXPECT_EQ(lists.musicSlots, nullptr);
    EXPECT_EQ(lists.backgroundCount, 41);  // the counts stay
    decoFreeChoiceLists(&lists);           // a second release must not free again
    EXPECT_EQ(memCheckHeap(0), nullptr);
}

TEST(DecoChoiceLists, RebuildingAHeldRecordLeaksNothing)
{
    DecoChoiceLists lists;
    decoBuildChoiceLists(&lists, nullptr);
    // Each build makes four arrays; a rebuild that did not let go of the old ones would keep
    // eight blocks alive. Count the live blocks of this thread's heap across many rebuilds.
    auto liveBlocks = [] {
        memFlushThreadCache();
        static MemBlockView views[1 << 16];
        const size_t n = memHeapBlocks(0, views, sizeof views / sizeof views[0]);
        size_t live = 0;
        for (size_t i = 0; i < n; ++i) live += views[i].isFree() ? 0 : 1;
        return live;
    };
    const size_t start = liveBlocks();
    for (int n = 0; n < 50; ++n) decoBuildChoiceLists(&lists, nullptr);
    EXPECT_LE(liveBlocks(), start + 4);
    decoFreeChoiceLists(&lists);
    EXPECT_LE(liveBlocks(), start);
}
