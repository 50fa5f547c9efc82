#pragma once

// The room list of the club room list screen: five visible rows over twenty room records.
// A row shows the room's name, its member count, its room-tag picture, the near mark and the
// latency-filter mark; once the list has been loaded with no room, row 0 carries the
// empty-list message instead. Records are written only through setCellText and setCellValue
// by data index (0-19); an index outside the records is refused.

#include <cstdint>

#include "lobby/ClubRoomRow.h"
#include "menu/InternetListObject.h"

class MessageManager;

class ClubSelectList : public InternetListObject {
public:
    static constexpr int32_t kVisibleRows = 5;
    static constexpr int32_t kRecords = 20;
    static constexpr int32_t kTextSlots = 10;
    static constexpr int32_t kTextColumns = 3;
    static constexpr int32_t kEmptyMessageText = 26;  // the system text of an empty list
    static constexpr const char* kRowFont = "vost/text/network/networkpop_F2Japanese.narc";

    // Value kinds of setCellValue.
    enum ValueKind : int32_t { kTagImage = 0, kMembers = 2, kCapacity = 3, kLatency = 6, kLatencyFilter = 7,
                               kDistanceClass = 8 };

    // Five rows; every record holds its placeholder name and zero values.
    explicit ClubSelectList(TaskBase* owner);

    // Put the first `count` placeholder rooms into their records again, as construction
    // left them: blanking the rows of an empty tab writes into the same records, so a load
    // that offers the placeholders writes them back itself.
    void putPlaceholderRooms(int32_t count);
    ~ClubSelectList() override;

    // Draw visible row `row`: name (through the row's text control, the base's column 0),
    // member text, tag picture, near and latency-filter marks (row 0 first updates the
    // empty-list message).
    void refreshRow(int32_t row) override;
    // Whether a record's panel state is 2 (marked).
    bool isRowFlagged(int32_t dataIndex) override;
    // Column 0 the name, 1 the second text; at most 19 units kept. Other columns do nothing.
    void setCellText(int32_t dataIndex, int32_t column, const char16_t* text) override;
    // A value by kind (ValueKind); a negative value stores "none" (255) in members and
    // capacity and 0 elsewhere; other kinds do nothing.
    void setCellValue(int32_t dataIndex, int32_t kind, int32_t value) override;
    // 1 for the cursor row, else the record's panel state (0 above 4).
    int32_t rowType(int32_t dataIndex, bool isCursorRow) override;

    // Redraw every visible row (rows past the items blanked first).
    void redrawRows();
    // Blank every visible row's texts: rows that have played out leave no names behind
    // (refreshRow writes them again).
    void clearRowTexts();
    // Take `newScroll` only when `count` is the list's item count.
    void setScrollForCount(int32_t newScroll, int32_t count);
    // Play each visible row's resting animation again and show its panel.
    void reapplyRowAnimations();
    // A record, or null outside 0-19.
    ClubRoomRow* record(int32_t dataIndex);
    // The empty-list message shows now.
    bool emptyMessageShown() const { return emptyShown; }

    bool loaded = false;
    MessageManager* emptyMessage = nullptr;  // a task under the owner
    int32_t emptyMessageOffset[2] = {};
    bool emptyOffsetTaken = false;
    ClubRoomRow rows[kRecords] = {};

private:
    void updateEmptyMessage();

    bool emptyShown = false;
};
