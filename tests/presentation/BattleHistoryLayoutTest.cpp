// The battle history's timeline layout: which boxes around the cursor are laid out and where,
// the 52-box limit, group lines, the scroll bar, and the tables a box's texts and icons come
// from. Expected values are worked out by hand from the layout rules.
#include "presentation/BattleHistoryLayout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace battle_history_layout_test {
namespace {

using Layout = Nubi::P2P::BattleHistoryLayout;
using History = Nubi::P2P::ReplayBattleHistory;

struct Ev {
    uint32_t delta, a, kind, player, b, c;
};

// An event region as the recorder leaves it: 8-byte entries stored downward below the
// count and the tag 7.
std::vector<uint8_t> regionOf(const std::vector<Ev>& events)
{
    std::vector<uint8_t> region(events.size() * 8 + 4);
    for (size_t i = 0; i < events.size(); ++i) {
        const Ev& e = events[i];
        const uint64_t w = uint64_t(e.delta) | uint64_t(e.a) << 13 | uint64_t(e.kind) << 27 | uint64_t(e.player) << 30 |
                           uint64_t(e.b) << 32 | uint64_t(e.c) << 39;
        const size_t at = region.size() - 4 - 8 * (i + 1);
        for (int k = 0; k < 8; ++k) region[at + size_t(k)] = uint8_t(w >> (8 * k));
    }
    region[region.size() - 4] = uint8_t(events.size());
    region[region.size() - 3] = uint8_t(events.size() >> 8);
    region[region.size() - 2] = 7;
    return region;
}

std::u16string timeOf(int32_t frame)
{
    char16_t out[9];
    Layout::timeText(frame, out);
    return out;
}

// Player 1 has a Blaze start (its box joined to the player's next box) or a plain hit at
// frame 100, then nothing until frame 1500; player 2 is hit every 100 frames from 200 to 1400.
// Columns: 0 start boxes (x 0), 1 (350), 2 (525), 3..14 (875 .. 4725, 350 apart), 15 (4900).
History farPartnerHistory(bool joined)
{
    std::vector<Ev> log = {{100, 0, joined ? 5u : 4u, 0, 0, 0}};
    for (int k = 0; k < 13; ++k) log.push_back({k == 0 ? 200u : 100u, 10, 4, 1, 0, 0});
    log.push_back({1400, 10, 4, 0, 0, 0});
    const std::vector<uint8_t> region = regionOf(log);
    History h;
    EXPECT_TRUE(h.build(region.data(), region.size(), 2));
    return h;
}

const Layout::Placed* placedOfColumn(const Layout& layout, int column)
{
    for (int i = 0; i < layout.used; ++i)
        if (layout.placed[i].column == column) return &layout.placed[i];
    return nullptr;
}

TEST(BattleHistoryLayoutBoxes, OnlyStartBoxesGiveOneColumnOfOnePerLane)
{
    const std::vector<uint8_t> region = regionOf({});
    History h;
    ASSERT_TRUE(h.build(region.data(), region.size(), 4));
    h.scrollPosition = 0;
    Layout layout;
    layout.make(h, 0, 0, 4);
    ASSERT_EQ(layout.used, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layout.placed[i].column, 0);
        EXPECT_EQ(layout.placed[i].x, 960);
        EXPECT_EQ(layout.placed[i].shownX, 960);
        EXPECT_FLOAT_EQ(layout.placed[i].timelineFrame, 50.0f);
        EXPECT_EQ(layout.placed[i].visible, 1);
        EXPECT_EQ(layout.placed[i].selected, 1);
    }
    // One column: the bar is whole and does not divide by the missing span.
    EXPECT_FLOAT_EQ(layout.scrollLengthFrame, 100.0f);
    EXPECT_FLOAT_EQ(layout.scrollPositionFrame, 0.0f);
}

TEST(BattleHistoryLayoutBoxes, NeverTakesMoreThan52Boxes)
{
    // 70 events of one frame: one column of 70 boxes plus the start column.
    std::vector<Ev> log;
    for (int i = 0; i < 70; ++i) log.push_back({i < 4 ? 100u : 0u, 0, 7, uint32_t(i % 4), 0, 0});
    const std::vector<uint8_t> region = regionOf(log);
    History h;
    ASSERT_TRUE(h.build(region.data(), region.size(), 4));
    ASSERT_EQ(h.columns().size(), 2u);
    h.scrollPosition = h.columns()[1].x;
    Layout layout;
    layout.make(h, 1, 0, 4);
    EXPECT_EQ(layout.used, Layout::kMaxRows);
    // An out-of-range cursor is kept to the columns.
    layout.make(h, 99, -5, 4);
    EXPECT_EQ(layout.used, Layout::kMaxRows);
}

TEST(BattleHistoryLayoutBoxes, WindowAroundTheCursor)
{
    const History h0 = farPartnerHistory(false);
    History h = h0;
    ASSERT_EQ(h.columns().size(), 16u);
    ASSERT_EQ(h.columns()[1].x, 350);
    ASSERT_EQ(h.columns()[11].x, 3675);
    ASSERT_EQ(h.columns()[15].x, 4900);
    h.scrollPosition = 3675;
    Layout layout;
    layout.make(h, 11, 11, 2);
    // Screen x = column x - 2715: columns 8 (2625) .. 14 (4725) are on screen.
    EXPECT_EQ(layout.firstShownColumn, 8);
    EXPECT_EQ(layout.lastShownColumn, 14);
    EXPECT_EQ(layout.used, 7);
    EXPECT_EQ(placedOfColumn(layout, 1), nullptr) << "ten columns away, nothing joins it";
    const Layout::Placed* cursor = placedOfColumn(layout, 11);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->x, 960);
    EXPECT_EQ(cursor->selected, 1);
    EXPECT_EQ(placedOfColumn(layout, 10)->selected, 0);
    EXPECT_EQ(placedOfColumn(layout, 8)->x, -90);
}

TEST(BattleHistoryLayoutBoxes, AGroupLinkReachesABoxFarBehind)
{
    History h = farPartnerHistory(true);
    h.scrollPosition = 3675;
    Layout layout;
    layout.make(h, 11, 11, 2);
    EXPECT_EQ(layout.windowStart, 1) << "the partner at column 15 pulls column 1 in";
    const Layout::Placed* far = placedOfColumn(layout, 1);
    ASSERT_NE(far, nullptr) << "off screen on both ends, the cursor in between";
    EXPECT_EQ(far->x, 350 - 2715);
    EXPECT_EQ(far->visible, 0);
    // Its partner (x 2185) lies 4320 away: the box waits at the left edge, e = 0.
    EXPECT_EQ(far->shownX, -115);
    EXPECT_FLOAT_EQ(far->timelineFrame, 100.0f * -115.0f / 1920.0f);
    EXPECT_FLOAT_EQ(far->groupLineFrame, 100.0f * (2185.0f + 115.0f - 230.0f) / 1920.0f);
    // On the partner itself (x 960) the far box is laid out for its line: e = 845 - 1920,
    // kept to -960 from the left edge.
    h.scrollPosition = 4900;
    layout.make(h, 15, 14, 2);
    far = placedOfColumn(layout, 1);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->x, 350 - 3940);
    EXPECT_EQ(far->shownX, -1075);
    EXPECT_FLOAT_EQ(far->groupLineFrame, 100.0f * (960.0f + 1075.0f - 230.0f) / 1920.0f);
}

TEST(BattleHistoryLayoutBoxes, AColumnWithABoxToShowSetsUpAllItsBoxes)
{
    // As the far-partner history with the Blaze start, and player 2 hit in the same frame:
    // column 1 holds player 1's joined start and player 2's plain hit.
    // (Each player's frames count on from its own last event.)
    std::vector<Ev> log = {{100, 0, 5, 0, 0, 0}, {100, 10, 4, 1, 0, 0}};
    for (int k = 0; k < 13; ++k) log.push_back({100, 10, 4, 1, 0, 0});
    log.push_back({1400, 10, 4, 0, 0, 0});
    const std::vector<uint8_t> region = regionOf(log);
    History h;
    ASSERT_TRUE(h.build(region.data(), region.size(), 2));
    ASSERT_EQ(h.columns().size(), 16u);
    int rowsOfColumnOne = 0;
    for (const History::Row& r : h.rows()) rowsOfColumnOne += r.column == 1;
    ASSERT_EQ(rowsOfColumnOne, 2);
    h.scrollPosition = h.columns()[11].x;
    Layout layout;
    layout.make(h, 11, 11, 2);
    // The start is shown (its line spans the cursor), the hit beside it is not, yet both take
    // a row; so does every box of every other column laid out.
    const int32_t farX = h.columns()[1].x - h.scrollPosition + 960;
    ASSERT_LT(farX, -175) << "column 1 lies off screen";
    int inColumnOne = 0;
    std::vector<int> placedOf(h.columns().size(), 0);
    for (int i = 0; i < layout.used; ++i) {
        ++placedOf[size_t(layout.placed[i].column)];
        if (layout.placed[i].column != 1) continue;
        ++inColumnOne;
        EXPECT_EQ(layout.placed[i].x, farX);
        EXPECT_EQ(layout.placed[i].visible, 0);
    }
    EXPECT_EQ(inColumnOne, 2);
    for (size_t c = 0; c < h.columns().size(); ++c) {
        if (placedOf[c] == 0) continue;
        int rows = 0;
        for (const History::Row& r : h.rows()) rows += r.column == int32_t(c);
        EXPECT_EQ(placedOf[c], rows) << "column " << c;
    }
}

TEST(BattleHistoryLayoutBoxes, ScrollBarShowsTheScreensShare)
{
    History h = farPartnerHistory(false);
    h.scrollPosition = 3675;
    Layout layout;
    layout.make(h, 11, 11, 2);
    const double ratio = 1920.0 / 4900.0;
    EXPECT_NEAR(layout.scrollLengthFrame, 100.0 * ratio, 1e-3);
    EXPECT_NEAR(layout.scrollPositionFrame, 100.0 * (11.0 / 15.0) * (1.0 - ratio), 1e-3);
}

TEST(BattleHistoryLayoutLines, GroupLineLengths)
{
    struct Case {
        int32_t x, next;
        float frame;
    };
    const Case cases[] = {
        {0, 500, 100.0f * 270.0f / 1920.0f},
        {-300, -200, 0.0f},   // both beyond the left edge
        {2100, 2500, 0.0f},   // both beyond the right edge
        {-300, 2500, 100.0f * 2570.0f / 1920.0f},
        {100, 200, 0.0f},     // boxes overlapping: no line
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Layout::groupLineFrame(c.x, c.next), c.frame) << c.x << " " << c.next;
}

TEST(BattleHistoryLayoutTexts, TimeTexts)
{
    EXPECT_EQ(timeOf(0), u"00:00.00");
    EXPECT_EQ(timeOf(59), u"00:00.98");
    EXPECT_EQ(timeOf(60), u"00:01.00");
    EXPECT_EQ(timeOf(3661), u"01:01.01");
    EXPECT_EQ(timeOf(215999), u"59:59.98");
    EXPECT_EQ(timeOf(360000), u"00:00.00") << "minutes keep their last two digits";
    EXPECT_EQ(timeOf(-5), u"00:00.00");
}

TEST(BattleHistoryLayoutTexts, TitleColumnsAndIcons)
{
    const struct {
        int kind;
        int32_t a;
        int column;
    } columns[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 2}, {3, 0, 9}, {4, 29, 3}, {4, 30, 4}, {4, 49, 4},
                   {4, 50, 5}, {5, 0, 6}, {6, 0, -1}, {7, 0, 7}, {8, 0, 8}, {9, 0, -1}};
    for (const auto& c : columns) EXPECT_EQ(Layout::titleColumn(c.kind, c.a), c.column) << c.kind << " " << c.a;

    int32_t p[6];
    Layout::titleIcons(0, 0x05, p);
    EXPECT_EQ(std::vector<int32_t>(p, p + 6), (std::vector<int32_t>{0, 1, 0, 1, 1, -1}));
    Layout::titleIcons(8, 0x1F, p);
    EXPECT_EQ(std::vector<int32_t>(p, p + 6), (std::vector<int32_t>{0, 0, 0, 0, 0, -1}));
    const int32_t single[3][2] = {{4, 1}, {5, 2}, {7, 0}};
    for (const auto& s : single) {
        Layout::titleIcons(s[0], 0x1F, p);
        EXPECT_EQ(std::vector<int32_t>(p, p + 6), (std::vector<int32_t>{-1, -1, -1, -1, -1, s[1]})) << s[0];
    }
    EXPECT_STREQ(Layout::typePose(4, false), "typ_damage");
    EXPECT_STREQ(Layout::typePose(4, true), "typ_blaze");
    EXPECT_STREQ(Layout::typePose(8, false), "typ_start");
    EXPECT_STREQ(Layout::typePose(7, false), "typ_normal");
}

TEST(BattleHistoryLayoutTexts, PlayerIcons)
{
    // Roster entry by computer level 1..7.
    const int computer[8][7] = {
        {8, 8, 8, 8, 8, 8, 8},         {9, 8, 8, 8, 8, 8, 8},        {10, 11, 8, 8, 8, 8, 8},
        {12, 13, 14, 8, 8, 8, 8},      {15, 16, 17, 18, 8, 8, 8},    {19, 20, 21, 22, 23, 8, 8},
        {24, 25, 26, 27, 28, 29, 8},   {30, 31, 32, 33, 34, 35, 36},
    };
    for (int index = 0; index < 8; ++index) {
        EXPECT_EQ(Layout::rosterIcon(index, 0), index) << "a human shows its entry";
        for (int level = 1; level <= 7; ++level)
            EXPECT_EQ(Layout::rosterIcon(index, level), computer[index][level - 1]) << index << " " << level;
    }
    const int humans[4][4] = {{0, 9, 11, 14}, {0, 1, 10, 13}, {0, 1, 2, 12}, {0, 1, 2, 3}};
    for (int n = 1; n <= 4; ++n)
        for (int e = 0; e < 4; ++e) EXPECT_EQ(Layout::humanCountIcon(n, e), humans[n - 1][e]);
    EXPECT_EQ(Layout::humanCountIcon(0, 1), 9) << "at least one human";
}

} // namespace
} // namespace battle_history_layout_test
