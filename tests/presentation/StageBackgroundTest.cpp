// The stage background of a match: which background each kind of match shows, the random
// pick that never draws the last five of the menu, the table's archives and the choice lists
// with downloadable content.
#include "presentation/Bg2P.h"
#include "presentation/DecoChoiceLists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace stage_background_test {
namespace {

using Nubi::P2P::Bg2P;
using Nubi::P2P::DecoChoiceLists;

// A generator that walks every value below n in turn, so a loop sees each pick.
uint32_t g_next = 0;
// The counter is shared by the whole test file and never reset, so a test may start at any value;
// what counts is that successive calls give successive remainders.
uint32_t walk(uint16_t n) { return n ? g_next++ % n : 0; }
// A generator that always answers its highest value.
uint32_t highest(uint16_t n) { return n ? n - 1u : 0; }

// The built-in lists, built once for the whole file.
const DecoChoiceLists& builtInLists()
{
    // The holder is static so that the arrays outlive each Choice that keeps a pointer to them.
    static Nubi::P2P::DecoChoiceListsHolder lists;
    // The null background pointer marks a holder not built yet, so later calls skip the build.
    // Passing no status table leaves the downloadable content out.
    if (!lists.backgrounds) Nubi::P2P::decoBuildChoiceLists(&lists, nullptr);
    return lists;
}

// Each row starts from a choice whose decoration is 12, a value unlike the default 3, so the
// result tells whether the decoration was used or passed over. The highest generator makes the
// random rows predictable.
TEST(StageBackgroundChoice, EachKindOfMatchShowsItsBackground)
{
    const DecoChoiceLists& lists = builtInLists();
    struct Row {
        const char* what;
        Bg2P::Choice choice;
        int expected;
    };
    // Fills in what the rows have in common; the fields that set a row apart are changed after the
    // table is built.
    auto choice = [&](int scene, int match) {
        Bg2P::Choice c;
        c.sceneKind = scene;
        c.matchKind = match;
        c.lists = &lists;
        c.random = &highest;
        c.hasDecoration = true;
        c.decorationBackground = 12;
        return c;
    };
    Row rows[] = {
        {"online match", choice(1, 2), 3},
        {"scene kind 4", choice(4, 0), 3},
        {"the rule's decoration", choice(1, 0), 12},
        {"a replay's stored background", choice(1, 3), 3},
        {"a replay with background 20", choice(1, 3), 20},
        {"a replay with a background beyond the table", choice(1, 3), 3},
        {"no decoration for the rule", choice(1, 0), 3},
        {"random: the per-match pick", choice(1, 0), 7},
        {"random without a pick: the 36th entry at most", choice(1, 0), 43},
        {"single play draws at random", choice(2, 0), 43},
        {"single arcade play keeps the decoration", choice(2, 0), 12},
        {"a negative choice without the random flag", choice(1, 0), 3},
        {"a choice beyond any background", choice(1, 0), 3},
    };
    // The changes go by position in the table, so a row inserted above shifts the indexes below.
    // Row 3 has match kind 3 but no replay to read, and gives 3 instead of the decoration's 12.
    rows[3].choice.hasReplay = false;
    rows[4].choice.hasReplay = true;
    rows[4].choice.replayBackground = 20;
    rows[5].choice.hasReplay = true;
    // 200 lies past the table's last row, 43, so the stored value is refused and 3 is shown, while
    // the 20 of the row before is taken as it is.
    rows[5].choice.replayBackground = 200;
    rows[6].choice.hasDecoration = false;
    rows[7].choice.randomBackground = true;
    // A pick already made for the match wins over a new draw: the result is 7, not the 43 that the
    // generator would lead to.
    rows[7].choice.perMatchBackground = 7;
    // No per-match pick is set, so the list is drawn from: 41 entries less the last five leave 36,
    // the generator answers 35, and entry 35 holds background 43. List position and background
    // number are different things.
    rows[8].choice.randomBackground = true;
    // Row 9, also scene kind 2, draws at random without the random flag; singlePlay turns that off
    // and the decoration's 12 comes back.
    rows[10].choice.singlePlay = true;
    rows[11].choice.decorationBackground = -1;
    rows[12].choice.decorationBackground = 300;
    for (const Row& r : rows) EXPECT_EQ(Bg2P::selectIndex(r.choice), r.expected) << r.what;
}

TEST(StageBackgroundChoice, RandomNeverDrawsTheLastFiveAndWithoutAListGivesTheDefault)
{
    const DecoChoiceLists& lists = builtInLists();
    // The numbers below rest on this count: 41 entries less five give the 36 expected values.
    ASSERT_EQ(lists.backgroundCount, 41);
    Bg2P::Choice c;
    c.hasDecoration = true;
    c.randomBackground = true;
    c.lists = &lists;
    c.random = &walk;
    std::set<int> seen;
    // 200 successive counter values cover the 36 remainders wherever the counter stands at the
    // start, so a background missing from the set was never on offer.
    for (int i = 0; i < 200; ++i) seen.insert(Bg2P::selectIndex(c));
    EXPECT_EQ(seen.size(), 36u);
    for (int last : {34, 35, 36, 37, 38}) EXPECT_EQ(seen.count(last), 0u) << last;
    // The random flag is still set, but with no list to draw from the choice falls back to the
    // default.
    c.lists = nullptr;
    EXPECT_EQ(Bg2P::selectIndex(c), Bg2P::kDefault);
}

TEST(StageBackgroundChoice, DownloadedBackgroundsJoinTheListAndShiftTheExcludedFive)
{
    uint8_t status[701] = {};
    // The position in the status table fixes the background: 201 gives 44 and 205 gives 48, a
    // distance of 157. The value 2 means installed.
    status[201] = 2;  // background 44
    status[205] = 2;  // background 48
    status[206] = 1;  // known but not installed
    Nubi::P2P::DecoChoiceListsHolder lists;
    Nubi::P2P::decoBuildChoiceLists(&lists, status);
    // The 41 built-in entries plus the two installed ones. The entry with status 1 adds nothing,
    // and the new ones follow at 41 and 42 in status order.
    ASSERT_EQ(lists.backgroundCount, 43);
    EXPECT_EQ(lists.backgrounds[41], 44);
    EXPECT_EQ(lists.backgrounds[42], 48);
    // The music list holds ids: the built-in ones, then installed downloadable music
    // (content 101 is index 43, id 47).
    status[101] = 2;
    // Building again into the same holder replaces the earlier lists.
    Nubi::P2P::decoBuildChoiceLists(&lists, status);
    ASSERT_EQ(lists.musicCount, 44);
    EXPECT_EQ(lists.music[0], -2);
    EXPECT_EQ(lists.music[15], 16);
    EXPECT_EQ(lists.music[42], 45);
    EXPECT_EQ(lists.music[43], 47);
}

TEST(StageBackgroundTable, RowsNameTheirArchives)
{
    struct Row {
        int index;
        const char* archive;
        int textures;
    };
    // The archive number can't be worked out from the index: rows 0, 1 and 3 share one archive,
    // row 2 uses the common buttons, and the numbering skips (14 gives 0012, 15 gives 0015). Rows
    // 34 and 38 have no texture entry, written as -1.
    const Row rows[] = {{0, "ingame_bg/bg_0001.narc", 1},  {1, "ingame_bg/bg_0001.narc", 1},
                        {2, "common/button.narc", 1},      {3, "ingame_bg/bg_0001.narc", 1},
                        {4, "ingame_bg/bg_0002.narc", 1},  {14, "ingame_bg/bg_0012.narc", 1},
                        {15, "ingame_bg/bg_0015.narc", 1}, {18, "ingame_bg/bg_0018.narc", 1},
                        {19, "ingame_bg/bg_0020.narc", 1}, {20, "ingame_bg/bg_0021.narc", 1},
                        {21, "ingame_bg/bg_0023.narc", 1}, {33, "ingame_bg/bg_0035.narc", 1},
                        {34, "ingame_bg/bg_0036.narc", -1}, {38, "ingame_bg/bg_0040.narc", -1},
                        {39, "ingame_bg/bg_0041.narc", 1}, {43, "ingame_bg/bg_0045.narc", 1}};
    for (const Row& r : rows) {
        const LayoutDesc* d = Bg2P::tableRow(r.index);
        // Stops the test here, as the checks below read through the pointer.
        ASSERT_NE(d, nullptr) << r.index;
        EXPECT_STREQ(d->archive, r.archive) << r.index;
        EXPECT_EQ(d->projectEntry, 0);
        EXPECT_EQ(d->textureEntry, r.textures) << r.index;
        EXPECT_EQ(d->sceneName, nullptr);
    }
    EXPECT_EQ(Bg2P::tableRow(-1), nullptr);
    // Row 43 is the last, so 44 is the first index past the end.
    EXPECT_EQ(Bg2P::tableRow(44), nullptr);
}

} // namespace
} // namespace stage_background_test
