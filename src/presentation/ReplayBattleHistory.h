#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The data of a replay's battle history: the event log of the game being played becomes
// events, rows (one per shown event, grouped per player and joined into chains) and columns
// (one per distinct event frame, spaced wider where a player has rows in two columns in a
// row); and the cursor that walks the columns, with its wrap rules, page moves, scroll and
// the frame a chosen column jumps the replay to. The history's task and its drawing sit on
// top of this.

namespace Nubi::P2P {

class ReplayBattleHistory {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kStartKind = 8;
    static constexpr int kWideSpacing = 350;
    static constexpr int kNarrowSpacing = 175;
    static constexpr int kPage = 10;
    // Direction bits of the menu player's words.
    static constexpr uint32_t kRight = 0x10;
    static constexpr uint32_t kLeft = 0x20;
    static constexpr uint32_t kPageForward = 0x100;
    static constexpr uint32_t kPageBack = 0x200;

    struct Event {
        int32_t frame;
        int32_t start;
        int32_t player;
        int32_t a;
        int32_t b;
        int32_t c;
        int32_t kind;
    };
    struct Row {
        int32_t event = -1;
        int32_t next = -1;  // next row in time order
        int32_t nextOfPlayer = -1;
        int32_t previousOfPlayer = -1;
        int32_t groupPrevious = -1;
        int32_t x = 0;
        int32_t column = -1;
        uint8_t visible = 0;
        uint8_t between = 0;
        uint8_t inBlaze = 0;
        uint8_t linked = 0;
    };
    struct Column {
        int32_t firstRow;  // first row in time order
        int32_t x;
    };

    // Forget everything and build from an event region (count at end - 4, tag 7 at end - 2,
    // 8-byte entries stored downward below it) for `players` players. A region that is too
    // short, has another tag, or counts more entries than it holds gives no events: only the
    // players' start rows remain. False when the region was refused.
    bool build(const uint8_t* region, size_t length, int players);

    const std::vector<Event>& events() const { return events_; }
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<Column>& columns() const { return columns_; }
    int firstRowInTime() const { return firstRow_; }
    // The frame of a column (its first row's event); 0 for a column that does not exist.
    int32_t columnFrame(int column) const;
    // The column nearest a player's frame: the first at or after it and the last before it,
    // the later one on a tie; -1 with no columns.
    int nearestColumn(int32_t frame) const;
    // Where confirming a column jumps the replay: its first event's frame or start, the
    // smaller, never before frame 1.
    int32_t jumpFrame(int column) const;

    // -- The cursor -------------------------------------------------------------------------
    void resetCursor(int column);
    // One frame of the direction word (repeat or trigger) with the held word; true when the
    // cursor moved, `wrapped` when it went round an end.
    bool moveCursor(uint32_t direction, uint32_t held, bool* wrapped);
    // Start a scroll between two column positions (the first step is taken at once).
    void startScroll(int32_t fromX, int32_t toX);
    // One step of the scroll; false once no distance is left.
    bool scrollStep();

    int32_t cursor = 0;
    int32_t firstColumn = 0;
    int32_t lastColumn = -1;
    int32_t columnCount = 0;
    uint8_t wrapBackArmed = 0;
    uint8_t wrapForwardArmed = 0;
    int32_t scrollPosition = 0;
    int32_t scrollLeft = 0;
    int32_t scrollStepSize = 0;

private:
    struct Accumulator {
        int32_t openEvent = -1;
        int32_t lastRow = -1;
        int32_t earliestFrame = 0;
        int32_t earliestStart = 0;
        int32_t sum = 0;
        int32_t largestB = 0;
        uint8_t inGroup = 0;
    };
    struct Window {
        int32_t start;
        int32_t end;
    };

    bool decode(const uint8_t* region, size_t length, int players);
    void buildRows(int players);
    void buildColumns();
    int newRow(int event, int groupPrevious, bool linked);
    void flush(Accumulator& acc);
    void takeEarliest(Accumulator& acc, const Event& e);
    bool lastRowInBlaze(const Accumulator& acc) const;

    std::vector<Event> events_;
    std::vector<Row> rows_;
    std::vector<Column> columns_;
    std::vector<int32_t> order_;
    int32_t firstRow_ = -1;
    Accumulator acc_[kPlayers];
    Window blaze_[kPlayers] = {};
};

} // namespace Nubi::P2P
