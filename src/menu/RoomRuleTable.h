#pragma once

#include <cstdint>

// The room rule table of the online screens: the 15 rule entries a club room's rules are
// edited and shown with, and the rule rows of each rule family (classic 0, Blaze 1; any
// family other than 1 counts as classic). One program-wide state that every screen showing
// room rules loads with roomRuleSetupRows and that the next call overwrites.
//
// Least form until the lobby screens land: the table, the rows and the three operations the
// list-owning menu's info panel needs (set up, count, display kinds). The lobby adds the
// editing, value and packing operations on this same state.

// One rule entry. A rule may have two entries chained by `previous` and `next` (a text
// choice first, then a numeric range): a value that runs past one entry's range goes on in
// the next one.
struct RoomRuleEntry {
    int32_t id;            // the rule this entry edits, 0-10
    int32_t kind;          // 0-2 up to one, two or three digits; 3 a text image
    int32_t maximum;
    int32_t minimum;
    int32_t defaultValue;  // -1: none (the minimum)
    int32_t step;
    int32_t previous;      // the entry before this one in its chain, -1 none
    int32_t next;          // the entry after this one in its chain, -1 none
};

// One rule row of a family: which entry it is on now, whether the info panel leaves it out,
// and its settings page.
struct RoomRuleRow {
    int32_t entry;
    uint8_t unlisted;
    int32_t page;
};

// The edited or shown value of one row: {minimum, value, maximum, step}.
struct RoomRuleItem {
    int32_t minimum;
    int32_t value;
    int32_t maximum;
    int32_t step;
};

constexpr int kRoomRuleEntries = 15;
constexpr int kRoomRuleMaxRows = 9;

// The current state.
extern RoomRuleEntry roomRuleTable[kRoomRuleEntries];
extern RoomRuleRow roomRuleRows[kRoomRuleMaxRows];
extern int32_t roomRuleRowCount;
extern bool roomRuleCustom;
extern int32_t roomRuleKinds[kRoomRuleMaxRows];

// Load the built-in entries with the family's patches and the family's rows (9 Blaze, 8
// classic); `custom` decides whether rows show their entry's own kind (roomRuleRowKinds).
void roomRuleSetupRows(int32_t family, bool custom);
// The number of rows of the family's built-in list of a kind: 1 rows the info panel lists,
// 2 rows of the play page, 3 rows of the game page, any other kind all rows.
int32_t roomRuleCountRows(int32_t family, int32_t kind);
// One display kind per current row: its entry's kind when the rules are custom, else 3 (text).
// With no rows the array is returned as it stands.
const int32_t* roomRuleRowKinds();
