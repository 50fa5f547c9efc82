/*
 * Lays out the battle timeline as plain numbers: the only state is the layout object's own fields,
 * and the history is read, never changed. make() clamps the cursor, asks window() for a range of
 * columns, keeps those where rowShown() accepts at least one row, and fills one Placed per row of
 * such a column, with pullIn() working out the drawn position and pose frames. Rows are reached by
 * index through per-column chains and per-player links, with -1 ending either. The remaining
 * functions are stateless lookups that turn an event's kind and values into text, icon numbers or
 * pose names.
 */
#include "presentation/BattleHistoryLayout.h"

#include <algorithm>

// [SECTION] window
// [SECTION] placement
// [SECTION] box contents

namespace Nubi::P2P {

namespace {

using History = ReplayBattleHistory;

const History::Row& rowAt(const History& h, int row) { return h.rows()[static_cast<size_t>(row)]; }

const History::Event& eventOf(const History& h, int row) { return h.events()[static_cast<size_t>(rowAt(h, row).event)]; }

// The rows of a column follow each other in time order from its first row.
template <typename Visit>
void forRowsOf(const History& h, int column, Visit&& visit)
{
    int row = h.columns()[static_cast<size_t>(column)].firstRow;
    // The guard caps the walk at the number of rows, so a chain that loops back on itself still
    // ends. A visitor returning false stops the walk early.
    for (size_t guard = 0; row >= 0 && guard < h.rows().size(); ++guard) {
        const History::Row& r = rowAt(h, row);
        if (r.column != column) break;
        if (!visit(row)) return;
        row = r.next;
    }
}

// Both limits are inclusive and lie outside the 0 to 1920 screen: at -175 the right edge of a box,
// 115 from its centre, is already at -60.
bool onScreen(int32_t x) { return x >= BattleHistoryLayout::kVisibleLeft && x <= BattleHistoryLayout::kVisibleRight; }

} // namespace

// [SECTION] window

void BattleHistoryLayout::window(const History& h, int s, int previous, int players)
{
    const int count = h.columnCount;
    int start = s - 7;
    int end = s + 8;
    const int d = s - previous;
    // The range also covers the columns around the previous cursor. Moving from 17 to 20 gives d =
    // 3, so start goes from 13 to 10 while end stays 28; moving from 20 to 17 gives the same 10 to
    // 28.
    if (d > 0) start -= d;
    if (d < 0) end -= d;
    start = std::max(start, 0);
    end = std::min(end, count);

    // Each player's first row met, scanning the window and then back from its start.
    int notedRow[History::kPlayers] = {-1, -1, -1, -1};
    int met = 0;
    const int want = std::clamp(players, 0, History::kPlayers);
    auto note = [&](int column) {
        forRowsOf(h, column, [&](int row) {
            const int p = eventOf(h, row).player;
            if (p >= 0 && p < want && notedRow[p] < 0) {
                notedRow[p] = row;
                ++met;
            }
            return met < want;
        });
    };
    for (int c = start; c < end && met < want; ++c) note(c);
    for (int c = start - 1; c >= 0 && met < want; --c) note(c);
    // A linked row found before the window has a group line running towards it, so the window must
    // reach back to that row's column for the line to be drawn.
    for (int p = 0; p < want; ++p)
        if (notedRow[p] >= 0 && rowAt(h, notedRow[p]).linked) start = std::min(start, rowAt(h, notedRow[p]).column);

    // Grouped rows pull their partners in: the window grows while it is scanned.
    for (int c = start; c < end; ++c) {
        // Raising end makes the loop visit the added columns too, so a chain of linked rows is
        // followed forward. Columns added in front of start are laid out but not scanned here.
        forRowsOf(h, c, [&](int row) {
            const History::Row& r = rowAt(h, row);
            if (r.previousOfPlayer >= 0 && rowAt(h, r.previousOfPlayer).linked)
                start = std::min(start, rowAt(h, r.previousOfPlayer).column);
            // end is exclusive, hence the + 1 to take in the partner's own column.
            if (r.linked && r.nextOfPlayer >= 0) end = std::max(end, rowAt(h, r.nextOfPlayer).column + 1);
            return true;
        });
        end = std::min(end, count);
    }
    windowStart = std::max(start, 0);
    windowEnd = end;
}

// [SECTION] placement

int32_t BattleHistoryLayout::rowX(const History& h, int row)
{
    return h.columns()[static_cast<size_t>(rowAt(h, row).column)].x - h.scrollPosition + kCentre;
}

float BattleHistoryLayout::groupLineFrame(int32_t x, int32_t nextX)
{
    const bool bothLeft = x + kHalfBox < 0 && nextX + kHalfBox < 0;
    const bool bothRight = x - kHalfBox >= kScreenWidth && nextX - kHalfBox >= kScreenWidth;
    if (bothLeft || bothRight) return 0.0f;
    // x values are box centres, so half a box comes off at each end. Boxes at 300 and 1490 leave
    // 960 pixels, which is frame 50; a line longer than the screen gives a frame above 100.
    const int32_t length = nextX - x - 2 * kHalfBox;
    return length <= 0 ? 0.0f : 100.0f * static_cast<float>(length) / static_cast<float>(kScreenWidth);
}

bool BattleHistoryLayout::between(const History& h, int row, int s) const
{
    const History::Row& r = rowAt(h, row);
    if (!r.linked || r.nextOfPlayer < 0) return false;
    // Covers a line that crosses the screen while both of its boxes are off it; without this case
    // rowShown() would drop the row, and the line with it.
    if (onScreen(rowX(h, row)) || onScreen(rowX(h, r.nextOfPlayer))) return false;
    return r.column < s && s < rowAt(h, r.nextOfPlayer).column;
}

bool BattleHistoryLayout::rowShown(const History& h, int row, int s) const
{
    const History::Row& r = rowAt(h, row);
    if (onScreen(rowX(h, row))) return true;
    if (between(h, row, s)) return true;
    if (r.linked && r.nextOfPlayer >= 0 && onScreen(rowX(h, r.nextOfPlayer))) return true;
    return r.previousOfPlayer >= 0 && rowAt(h, r.previousOfPlayer).linked && onScreen(rowX(h, r.previousOfPlayer));
}

void BattleHistoryLayout::pullIn(const History& h, Placed& p) const
{
    const History::Row& r = rowAt(h, p.row);
    int32_t shown = p.x;
    const bool hasNext = r.nextOfPlayer >= 0;
    const int32_t nextX = hasNext ? rowX(h, r.nextOfPlayer) : 0;
    if (p.x + kHalfBox < 0) {
        // A box beyond the left edge waits at the edge while its group line still reaches
        // the screen, so the line does not start from nowhere.
        int32_t e = p.x + kHalfBox;
        if (hasNext) {
            const int32_t gap = nextX - p.x - 2 * kHalfBox;
            // Places the box so that its line is one screen long. With x = -1500 and nextX = 1500,
            // e becomes 1385 - 1920 = -535, the box is drawn at -650 and the line frame is 100. If
            // the next box is past the right edge, e is 0 and the line starts at the left edge.
            if (gap > kScreenWidth && -gap < e) e = nextX - kHalfBox >= kScreenWidth ? 0 : nextX - kHalfBox - kScreenWidth;
        }
        // Whether or not there is a next box, shownX never falls below -960 - 115 = -1075.
        e = std::max(e, -kCentre);
        shown = e - kHalfBox;
    }
    p.shownX = shown;
    p.timelineFrame = 100.0f * static_cast<float>(shown) / static_cast<float>(kScreenWidth);
    p.groupLineFrame = (r.linked && hasNext) ? groupLineFrame(shown, nextX) : 0.0f;
}

void BattleHistoryLayout::make(const History& h, int s, int previous, int players)
{
    used = 0;
    firstShownColumn = lastShownColumn = -1;
    windowStart = windowEnd = 0;
    scrollLengthFrame = 100.0f;
    scrollPositionFrame = 0.0f;
    const int count = static_cast<int>(h.columns().size());
    // An empty history keeps the values set above: no boxes and a scroll bar of full length at
    // position 0.
    if (count == 0) return;
    s = std::clamp(s, 0, count - 1);
    previous = std::clamp(previous, 0, count - 1);
    window(h, s, previous, players);

    for (int c = windowStart; c < windowEnd && used < kMaxRows; ++c) {
        // A column with one box to show sets up all of its boxes: each takes a row layer.
        bool any = false;
        forRowsOf(h, c, [&](int row) {
            any = rowShown(h, row, s);
            return !any;
        });
        if (!any) continue;
        forRowsOf(h, c, [&](int row) {
            Placed& p = placed[used++];
            p.row = row;
            p.column = c;
            p.x = rowX(h, row);
            p.visible = onScreen(p.x) ? 1 : 0;
            p.selected = c == s ? 1 : 0;
            pullIn(h, p);
            // Stops inside a column once placed is full, so the last column may be cut short.
            return used < kMaxRows;
        });
        if (firstShownColumn < 0) firstShownColumn = c;
        lastShownColumn = c;
    }

    // The scroll bar: its length is the screen's share of the whole timeline (all of it
    // when the timeline fits the screen or has one column).
    const int32_t width = h.columns().back().x - h.columns().front().x;
    const float ratio = width > kScreenWidth ? static_cast<float>(kScreenWidth) / static_cast<float>(width) : 1.0f;
    scrollLengthFrame = 100.0f * ratio;
    // The position scales with what the bar leaves free, so length plus position never passes 100.
    // A width of 5760 gives length 33.3, and the middle column then sits at 33.3. Fewer than two
    // columns would divide by zero.
    scrollPositionFrame = count < 2 ? 0.0f : 100.0f * (static_cast<float>(s) / static_cast<float>(count - 1)) * (1.0f - ratio);
}

// [SECTION] box contents

void BattleHistoryLayout::timeText(int32_t frame, char16_t out[9])
{
    const int32_t f = std::max(frame, 0);
    const int32_t minutes = (f / 3600) % 100;
    const int32_t seconds = (f / 60) % 60;
    // Counts 60 frames to the second and rounds down: 3725 frames give 01:02.08, and the highest
    // value is 98. Minutes wrap at 100.
    const int32_t hundredths = (f % 60) * 5 / 3;
    const int32_t parts[3] = {minutes, seconds, hundredths};
    const char16_t separators[2] = {u':', u'.'};
    int at = 0;
    for (int i = 0; i < 3; ++i) {
        out[at++] = static_cast<char16_t>(u'0' + parts[i] / 10);
        out[at++] = static_cast<char16_t>(u'0' + parts[i] % 10);
        if (i < 2) out[at++] = separators[i];
    }
    out[at] = 0;
}

int BattleHistoryLayout::titleColumn(int kind, int32_t a)
{
    switch (kind) {
    case 0:
    case 1: return 1;
    case 2: return 2;
    case 3: return 9;
    case 4: return a < 30 ? 3 : (a < 50 ? 4 : 5);
    case 5: return 6;
    case 7: return 7;
    case 8: return 8;
    default: return -1;  // no box of its own
    }
}

void BattleHistoryLayout::titleIcons(int kind, int32_t c, int32_t patterns[6])
{
    switch (kind) {
    case 4:
    case 5:
    case 7:
        for (int n = 0; n < 5; ++n) patterns[n] = -1;
        patterns[5] = kind == 4 ? 1 : (kind == 5 ? 2 : 0);
        return;
    default:
        // One icon per bit of c, lowest first, with a set bit giving pattern 0. For c = 5 the five
        // icons are 0, 1, 0, 1, 1.
        for (int n = 0; n < 5; ++n) patterns[n] = (c >> n & 1) ? 0 : 1;
        patterns[5] = -1;
        return;
    }
}

const char* BattleHistoryLayout::typePose(int kind, bool inBlaze)
{
    if (inBlaze) return "typ_blaze";
    switch (kind) {
    case 4: return "typ_damage";
    case 5: return "typ_blaze";
    case 8: return "typ_start";
    default: return "typ_normal";
    }
}

int BattleHistoryLayout::rosterIcon(int rosterIndex, int computerLevel)
{
    const int index = std::clamp(rosterIndex, 0, 7);
    if (computerLevel <= 0) return index;
    // Entry n has its own faces for levels 1..n; stronger levels share the common face 8.
    static constexpr int kFirstFace[8] = {8, 9, 10, 12, 15, 19, 24, 30};
    const int level = std::min(computerLevel, 7);
    if (index == 0) return 8;
    // Each run of faces starts where the one before ends: index 3 uses 12 to 14 for levels 1 to 3,
    // and level 4 falls back to 8.
    return level <= index ? kFirstFace[index] + level - 1 : 8;
}

int BattleHistoryLayout::humanCountIcon(int humans, int entry)
{
    static constexpr int kIcons[4][4] = {{0, 9, 11, 14}, {0, 1, 10, 13}, {0, 1, 2, 12}, {0, 1, 2, 3}};
    // Entries below the human count keep their own index, later ones take a separate icon: with
    // two humans, entry 1 gives 1 and entry 2 gives 10.
    return kIcons[std::clamp(humans, 1, 4) - 1][std::clamp(entry, 0, 3)];
}

} // namespace Nubi::P2P
