#pragma once

#include <cstdint>

// The room rule table of the online screens: the 15 rule entries a club room's rules are
// edited and shown with, the rule rows of each rule family (classic 0, Blaze 1; any family
// other than 1 counts as classic), the room values a room record carries and the packing of
// the joined room's rules into the match's rule options. One program-wide state that every
// screen showing room rules loads with roomRuleSetupRows and that the next call overwrites.
// It lives in menu/ rather than lobby/: the list-owning menu and character select read it,
// and both sit below the lobby. No operation allocates.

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
// The room screens keep one item per row index 0-10; a row above 10 has none.
constexpr int kRoomRuleItems = 11;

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
// With no rows the array is returned as it stands. Room making reads the kinds again after a
// row steps to another entry or wraps along its chain: with the kinds of the entry it left,
// the rule page would show the new value in the old entry's display (digits for a text
// choice, or the reverse).
const int32_t* roomRuleRowKinds();
// The row of the family's built-in list that is the n-th (from 0) on the play page (kind 2)
// or the game page (kind 3); -1 when there is none or the kind is neither. The current rows
// keep the built-in order, so this is also the current row.
int32_t roomRuleFindPageRow(int32_t family, int32_t kind, int32_t n);
// Move a current row to its entry's next (forward) or previous entry. False, changing
// nothing, for a row outside the current rows or an entry without that link. The row's item
// is not touched.
bool roomRuleStepEntry(int32_t row, bool forward);
// Move a current row to the last entry of its chain in the direction given, copy that entry
// to `out` and reset the row's item to {minimum, minimum, maximum, step} (value = maximum
// when going forward). A row outside the current rows changes nothing. Returns `out`.
RoomRuleEntry* roomRuleWrapRow(RoomRuleItem* items, RoomRuleEntry* out, int32_t row, bool forward);
// The room value of a rule as a room record carries it: the value of the first current row
// editing `ruleId`, counted from 0 across the rule's whole entry chain; 0 when no row edits it.
int32_t roomRuleValue(const RoomRuleItem* items, int32_t ruleId);

// A club room's record (76 bytes, little-endian): 0 the room name (18 UTF-16 units), 36 the
// room's rule-condition record, whose bytes 18-29 hold the room values of its rules (the
// value counted from 0 across a rule's whole entry chain), 66-75 kept by the lobby.
struct RoomRecord {
    static constexpr int kSize = 76;
    static constexpr int kRuleRecordOffset = 36;
    uint8_t bytes[kSize];
};

// The record of the club room the player has joined, copied by the club standby room when
// its match starts (zero until then).
extern RoomRecord joinedRoomRecord;

// A room value turned back into its rule's own value by conversion kind (0-10); `fallback`
// is the answer of kind 2 and of kinds outside the table.
int32_t roomRuleConvertValue(int32_t value, int32_t fallback, int32_t kind);
// Pack the joined room's rules into the options of its rule family (Blaze when the record's
// family byte is 1, else classic); the family's other options take their defaults. The
// record comes from the game server, so the packed values are brought into the ranges the
// setup screens allow.
void roomRulePack();
// Write the current options of one rule family into bytes 18-29 of a room's rule-condition
// record (`rule`) as room values: the record `roomRulePack` turns back into those options.
// Rooms made here from the cabinet's own options carry their rules this way.
void roomRuleStoreOptions(uint8_t* rule, bool blaze);
