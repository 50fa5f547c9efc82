/*
 * Decodes a packed log into per-player events, arranges them as rows and columns, and moves a
 * scrolling cursor over the columns. The passes in build depend on their order: decode fills
 * events_, buildRows reads them with one accumulator per player and sorts the rows into order_,
 * and buildColumns merges neighbours in order_ that share a frame. Rows refer to events and
 * columns to rows by index, so none of these vectors may be reordered afterwards. The cursor needs
 * only the finished columns.
 */
#include "presentation/ReplayBattleHistory.h"

#include "platform/ByteReader.h"

#include <algorithm>
#include <climits>

// [SECTION] decoding
// [SECTION] rows
// [SECTION] columns and lookups
// [SECTION] cursor

namespace Nubi::P2P {

namespace {

constexpr size_t kMarkerBytes = 4;
constexpr size_t kEntryBytes = 8;
constexpr uint16_t kMarkerTag = 7;
// Stands for no frame yet, and as a window's end for still open, since every frame compares at or
// below it.
constexpr int32_t kNone = INT_MAX;

} // namespace

// [SECTION] decoding

bool ReplayBattleHistory::build(const uint8_t* region, size_t length, int players)
{
    events_.clear();
    rows_.clear();
    columns_.clear();
    order_.clear();
    firstRow_ = -1;
    if (players < 0) players = 0;
    if (players > kPlayers) players = kPlayers;
    // A refused region still goes through the later passes, so each player in the match gets a
    // start row and its column.
    const bool accepted = decode(region, length, players);
    buildRows(players);
    buildColumns();
    resetCursor(0);
    return accepted;
}

bool ReplayBattleHistory::decode(const uint8_t* region, size_t length, int players)
{
    if (!region || length < kMarkerBytes) return false;
    ByteReader r(region, length, ByteReader::Order::Little);
    r.seek(length - kMarkerBytes);
    const uint16_t count = r.u16();
    const uint16_t tag = r.u16();
    if (!r.ok() || tag != kMarkerTag) return false;
    // The count must fit the region below the marker.
    if (static_cast<size_t>(count) * kEntryBytes > length - kMarkerBytes) return false;
    events_.reserve(static_cast<size_t>(count) + kPlayers);
    int32_t running[kPlayers] = {};
    for (size_t i = 0; i < count; ++i) {
        // Entry 0 sits directly under the marker and later ones lie further down: in a 20-byte
        // region with two entries, entry 0 is at 8 and entry 1 at 0.
        r.seek(length - kMarkerBytes - kEntryBytes * (i + 1));
        const uint64_t w = r.u64();
        if (!r.ok()) return false;
        Event e;
        const int32_t delta = static_cast<int32_t>(w & 0x1FFF);
        e.a = static_cast<int32_t>(w >> 13 & 0x3FFF);
        e.kind = static_cast<int32_t>(w >> 27 & 0x7);
        e.player = static_cast<int32_t>(w >> 30 & 0x3);
        e.b = static_cast<int32_t>(w >> 32 & 0x7F);
        e.c = static_cast<int32_t>(w >> 39 & 0x1F);
        const int32_t coarse = static_cast<int32_t>(w >> 44 & 0x3F);
        // An entry for a player outside the match has no lane.
        if (e.player >= players) continue;
        // Each entry stores the distance from the same player's previous one, so deltas of 100 and
        // 50 give frames 100 and 150. The start lies back in steps of 8: a coarse value of 6 puts
        // the second one at 102.
        running[e.player] += delta;
        e.frame = running[e.player];
        e.start = e.frame - 8 * coarse;
        events_.push_back(e);
    }
    return true;
}

// [SECTION] rows

int ReplayBattleHistory::newRow(int event, int groupPrevious, bool linked)
{
    Row row;
    row.event = event;
    row.groupPrevious = groupPrevious;
    row.linked = linked ? 1 : 0;
    const Event& e = events_[static_cast<size_t>(event)];
    // Reads the player's window as it stands now, so rows must be made in log order for this to
    // come out right.
    if (e.kind != kStartKind) {
        const Window& w = blaze_[e.player];
        row.inBlaze = (w.start != kNone && w.start <= e.frame && e.frame <= w.end) ? 1 : 0;
    }
    rows_.push_back(row);
    const int index = static_cast<int>(rows_.size()) - 1;
    acc_[e.player].lastRow = index;
    return index;
}

bool ReplayBattleHistory::lastRowInBlaze(const Accumulator& acc) const
{
    return acc.lastRow >= 0 && rows_[static_cast<size_t>(acc.lastRow)].inBlaze;
}

void ReplayBattleHistory::takeEarliest(Accumulator& acc, const Event& e)
{
    if (acc.earliestFrame == kNone || e.frame < acc.earliestFrame) {
        acc.earliestFrame = e.frame;
        acc.earliestStart = e.start;
    }
}

// Ends the player's accumulation. For a group, the totals are first written over the newest row
// and back through its predecessors for as long as they are linked. lastRow survives the reset, so
// the next row can still chain to it.
void ReplayBattleHistory::flush(Accumulator& acc)
{
    if (acc.inGroup && acc.lastRow >= 0) {
        // The whole group shows its earliest start, its sum and its largest count.
        int row = acc.lastRow;
        for (size_t guard = 0; row >= 0 && guard <= rows_.size(); ++guard) {
            Event& e = events_[static_cast<size_t>(rows_[static_cast<size_t>(row)].event)];
            e.start = acc.earliestStart;
            e.a = acc.sum;
            e.b = acc.largestB;
            const int previous = rows_[static_cast<size_t>(row)].groupPrevious;
            if (previous < 0 || !rows_[static_cast<size_t>(previous)].linked) break;
            row = previous;
        }
    }
    acc.openEvent = -1;
    acc.earliestFrame = kNone;
    acc.earliestStart = 0;
    acc.sum = 0;
    acc.largestB = 0;
    acc.inGroup = 0;
}

void ReplayBattleHistory::buildRows(int players)
{
    for (int p = 0; p < kPlayers; ++p) {
        acc_[p] = Accumulator{};
        acc_[p].earliestFrame = kNone;
        blaze_[p] = {kNone, kNone};
    }
    const int eventCount = static_cast<int>(events_.size());
    rows_.reserve(static_cast<size_t>(eventCount) * 2 + kPlayers);
    for (int i = 0; i < eventCount; ++i) {
        Event& e = events_[static_cast<size_t>(i)];
        Accumulator& acc = acc_[e.player];
        switch (e.kind) {
        // Kind 0 cuts the chain but gets no row yet: a following kind 2 or 3 makes one for it,
        // while a kind 1 shows only its own.
        case 0:
            flush(acc);
            if (acc.lastRow >= 0) rows_[static_cast<size_t>(acc.lastRow)].linked = 0;
            takeEarliest(acc, e);
            acc.openEvent = i;
            break;
        // Outside a group the row takes over the accumulated values: kind 0 at frame 100, then
        // kind 1 at 130 with a = 50, gives one row at frame 100 with a = 50. Inside a group no row
        // is added, and flush spreads the totals.
        case 1:
            takeEarliest(acc, e);
            acc.sum += e.a;
            acc.largestB = std::max(acc.largestB, e.b);
            if (!acc.inGroup) {
                if (lastRowInBlaze(acc)) rows_[static_cast<size_t>(acc.lastRow)].linked = 1;
                e.frame = acc.earliestFrame;
                e.start = acc.earliestStart;
                e.a = acc.sum;
                newRow(i, acc.lastRow, false);
            }
            flush(acc);
            break;
        // The waiting kind 0 gets its row first, without a predecessor, so the chain begins there.
        // openEvent then holds a kind 2, which keeps the opener from being added twice.
        case 2:
            if (acc.openEvent >= 0 && events_[static_cast<size_t>(acc.openEvent)].kind == 0) newRow(acc.openEvent, -1, true);
            takeEarliest(acc, e);
            e.start = acc.earliestStart;
            acc.openEvent = i;
            acc.inGroup = 1;
            newRow(i, acc.lastRow, true);
            break;
        // Sums run on from row to row: values of 30 and 20 show as 30 and 50, unless a group's
        // flush later writes the total into both. With no accumulation under way the event is
        // dropped.
        case 3:
            if (acc.earliestFrame == kNone) break;
            takeEarliest(acc, e);
            acc.sum += e.a;
            acc.largestB = std::max(acc.largestB, e.b);
            if (lastRowInBlaze(acc)) rows_[static_cast<size_t>(acc.lastRow)].linked = 1;
            if (acc.openEvent >= 0 && events_[static_cast<size_t>(acc.openEvent)].kind != 2) {
                Event& open = events_[static_cast<size_t>(acc.openEvent)];
                open.kind = 2;
                open.frame = acc.earliestFrame;
                open.start = acc.earliestStart;
                open.a = acc.sum;
                newRow(acc.openEvent, acc.lastRow, false);
            }
            if (acc.lastRow >= 0) rows_[static_cast<size_t>(acc.lastRow)].linked = 1;
            e.a = acc.sum;
            newRow(i, acc.lastRow, false);
            break;
        // The row has to exist before flush, which starts its walk at lastRow and so includes it
        // in a group.
        case 4:
            if (acc.inGroup && lastRowInBlaze(acc)) rows_[static_cast<size_t>(acc.lastRow)].linked = 1;
            newRow(i, acc.lastRow, false);
            flush(acc);
            break;
        // The row is made before the window opens, so this window does not cover its own opener.
        case 5:
            newRow(i, acc.lastRow, true);
            blaze_[e.player] = {e.frame, kNone};
            break;
        case 6:
            blaze_[e.player].end = e.frame;
            break;
        case 7:
            if (acc.inGroup) break;
            if (acc.lastRow >= 0) rows_[static_cast<size_t>(acc.lastRow)].linked = 1;
            newRow(i, acc.lastRow, false);
            break;
        default:
            break;
        }
    }
    // Every lane starts with its start box.
    for (int p = 0; p < players; ++p) {
        events_.push_back({0, 0, p, 0, 0, 0, kStartKind});
        newRow(static_cast<int>(events_.size()) - 1, -1, false);
    }
    order_.resize(rows_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int32_t>(i);
    // Rows are not made in time order: kind 1 can move its frame back, and the start boxes at
    // frame 0 come last. Rows on one frame keep their order of creation.
    std::stable_sort(order_.begin(), order_.end(), [this](int32_t l, int32_t r) {
        return events_[static_cast<size_t>(rows_[static_cast<size_t>(l)].event)].frame <
               events_[static_cast<size_t>(rows_[static_cast<size_t>(r)].event)].frame;
    });
    int32_t lastOfPlayer[kPlayers] = {-1, -1, -1, -1};
    for (size_t k = 0; k < order_.size(); ++k) {
        Row& row = rows_[static_cast<size_t>(order_[k])];
        row.next = k + 1 < order_.size() ? order_[k + 1] : -1;
        row.nextOfPlayer = -1;
        const int p = events_[static_cast<size_t>(row.event)].player;
        row.previousOfPlayer = lastOfPlayer[p];
        if (lastOfPlayer[p] >= 0) rows_[static_cast<size_t>(lastOfPlayer[p])].nextOfPlayer = order_[k];
        lastOfPlayer[p] = order_[k];
    }
    firstRow_ = order_.empty() ? -1 : order_[0];
}

// [SECTION] columns and lookups

void ReplayBattleHistory::buildColumns()
{
    // One bit per player, for the current column and the one before. With players 0 and 1 at frame
    // 0, player 0 at 100 and player 1 at 120, x runs 0, 350, 525.
    uint8_t previousPlayers = 0;
    uint8_t players = 0;
    for (size_t k = 0; k < order_.size(); ++k) {
        Row& row = rows_[static_cast<size_t>(order_[k])];
        const Event& e = events_[static_cast<size_t>(row.event)];
        if (columns_.empty() || e.frame != columnFrame(static_cast<int>(columns_.size()) - 1)) {
            previousPlayers = players;
            players = 0;
            columns_.push_back({order_[k], 0});
        }
        players |= static_cast<uint8_t>(1u << e.player);
        row.column = static_cast<int32_t>(columns_.size()) - 1;
        // A player with rows in this column and the one before widens the gap; the column's
        // players are known only after its last row, so every row sets it again.
        const size_t c = columns_.size() - 1;
        if (c > 0) columns_[c].x = columns_[c - 1].x + ((players & previousPlayers) ? kWideSpacing : kNarrowSpacing);
    }
    columnCount = static_cast<int32_t>(columns_.size());
}

int32_t ReplayBattleHistory::columnFrame(int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size())) return 0;
    const Row& row = rows_[static_cast<size_t>(columns_[static_cast<size_t>(column)].firstRow)];
    return events_[static_cast<size_t>(row.event)].frame;
}

// Columns ascend in frame, so only two can be nearest. With columns at 100 and 200, frame 149
// picks the first and frame 150 the second.
int ReplayBattleHistory::nearestColumn(int32_t frame) const
{
    const int count = static_cast<int>(columns_.size());
    if (count == 0) return -1;
    int later = -1;
    for (int c = 0; c < count; ++c)
        if (columnFrame(c) >= frame) {
            later = c;
            break;
        }
    if (later < 0) return count - 1;
    if (later == 0) return 0;
    const int earlier = later - 1;
    // The later column wins a tie.
    return frame - columnFrame(earlier) < columnFrame(later) - frame ? earlier : later;
}

// An event at frame 300 with start 252 jumps to 252; a start box at frame 0 gives 1, as does a
// column out of range.
int32_t ReplayBattleHistory::jumpFrame(int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size())) return 1;
    const Row& row = rows_[static_cast<size_t>(columns_[static_cast<size_t>(column)].firstRow)];
    const Event& e = events_[static_cast<size_t>(row.event)];
    const int32_t target = std::min(e.frame, e.start);
    return target < 1 ? 1 : target;
}

// [SECTION] cursor

void ReplayBattleHistory::resetCursor(int column)
{
    cursor = column;
    firstColumn = 0;
    lastColumn = static_cast<int32_t>(columns_.size()) - 1;
    columnCount = static_cast<int32_t>(columns_.size());
    // A wrap needs the key released first.
    wrapBackArmed = 0;
    wrapForwardArmed = 0;
}

// A frame without direction bits only arms a wrap, when the cursor rests on an end and the keys
// leading past it are up. With 25 columns, a page forward from 20 stops at 24, holding on stays
// there, and a release and new press go to 0.
bool ReplayBattleHistory::moveCursor(uint32_t direction, uint32_t held, bool* wrapped)
{
    if (wrapped) *wrapped = false;
    if (!(direction & (kRight | kLeft | kPageForward | kPageBack))) {
        if (cursor == firstColumn && !(held & (kLeft | kPageBack))) wrapBackArmed = 1;
        if (cursor == lastColumn && !(held & (kRight | kPageForward))) wrapForwardArmed = 1;
        return false;
    }
    int move = 0;
    // Page keys take precedence over single steps, and opposite keys held together cancel out.
    if (held & (kPageForward | kPageBack)) {
        if ((held & (kPageForward | kPageBack)) != (kPageForward | kPageBack)) {
            if (direction & kPageForward) move = kPage;
            else if (direction & kPageBack) move = -kPage;
        }
    } else if ((held & (kRight | kLeft)) != (kRight | kLeft)) {
        if (direction & kRight) move = 1;
        else if (direction & kLeft) move = -1;
    }
    if (columnCount <= 1 || move == 0) return false;
    int target = cursor + move;
    bool wrap = false;
    if (move < 0) {
        wrapForwardArmed = 0;
        if (target < firstColumn) {
            if (wrapBackArmed) {
                target = lastColumn;
                wrapBackArmed = 0;
                wrap = true;
            } else {
                target = firstColumn;
            }
        }
    } else {
        wrapBackArmed = 0;
        if (target > lastColumn) {
            if (wrapForwardArmed) {
                target = firstColumn;
                wrapForwardArmed = 0;
                wrap = true;
            } else {
                target = lastColumn;
            }
        }
    }
    if (wrapped) *wrapped = wrap;
    if (target == cursor) return false;
    cursor = target;
    return true;
}

// A distance of 350 takes ten steps of 35; 175 takes ten of 17 and a last one of 5. Below 10 the
// division gives 0, and the whole distance goes at once.
void ReplayBattleHistory::startScroll(int32_t fromX, int32_t toX)
{
    scrollPosition = fromX;
    scrollLeft = toX - fromX;
    scrollStepSize = scrollLeft / 10;
    scrollStep();
}

bool ReplayBattleHistory::scrollStep()
{
    // The call that reaches the target still returns true; false comes on the next one.
    if (scrollLeft == 0) return false;
    int32_t take = scrollStepSize;
    // The last step takes what is left, never passing the target.
    if (take == 0 || (scrollLeft > 0 ? take > scrollLeft : take < scrollLeft)) take = scrollLeft;
    scrollLeft -= take;
    scrollPosition += take;
    return true;
}

} // namespace Nubi::P2P
