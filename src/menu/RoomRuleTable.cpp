/*
 * Describes the room rules as linked table entries shown in rows, and converts between a room
 * record's values and the game's rule options. roomRuleSetupRows fills the shared table and rows
 * for one family; stepping, wrapping and roomRuleValue then work on that copy, while the queries
 * that take a family read the constant rows and need no setup. roomRuleStoreOptions writes the
 * current options into a record and roomRulePack turns the joined room's record into current
 * options, so both must use the same offsets and matching conversions.
 */
#include "menu/RoomRuleTable.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteReader.h"
#include "rules/RuleOptions.h"

namespace {

constexpr int32_t kBlaze = 1;

// The built-in entries. Entries 3, 4 and 9 are one-value text choices whose next entry (12,
// 13, 14) is the numeric range of the same rule.
constexpr RoomRuleEntry kBuiltInEntries[kRoomRuleEntries] = {
    {0, 2, 100, 1, 2, 1, -1, -1},    {1, 3, 1, 0, 1, 1, -1, -1},      {2, 3, 1, 0, -1, 1, -1, -1},
    {3, 3, 3, 3, -1, 1, -1, 12},     {4, 3, 3, 3, -1, 1, -1, 13},     {5, 2, 990, 10, 70, 10, -1, -1},
    {6, 0, 6, 2, 4, 1, -1, -1},      {7, 1, 10, 0, 1, 1, -1, -1},     {8, 2, 100, 0, 100, 10, -1, -1},
    {9, 3, 3, 3, -1, 1, -1, 14},     {10, 3, 1, 0, 1, 1, -1, -1},     {1, 3, 1, 0, -1, 1, 1, -1},
    {3, 2, 256, 0, 96, 32, 3, -1},   {4, 1, 20, 2, -1, 1, 4, -1},     {9, 1, 99, 2, -1, 1, 9, -1},
};

// The rows of each family in row order: play page (rules 9, 0, 1, 10; the style rule 1 is
// not listed on the info panel), then the game page.
constexpr RoomRuleRow kBlazeRows[] = {{9, 0, 0}, {0, 0, 0}, {1, 1, 0}, {10, 0, 0}, {7, 0, 1},
                                      {8, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, 0, 1}};
constexpr RoomRuleRow kClassicRows[] = {{9, 0, 0}, {0, 0, 0}, {1, 1, 0}, {10, 0, 0},
                                        {3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {6, 0, 1}};
// The count follows the array, but roomRuleSetupRows copies the array whole, so a longer list must
// still fit in kRoomRuleMaxRows.
constexpr int32_t kBlazeRowCount = sizeof kBlazeRows / sizeof kBlazeRows[0];
constexpr int32_t kClassicRowCount = sizeof kClassicRows / sizeof kClassicRows[0];

void setRange(RoomRuleEntry& e, int32_t maximum, int32_t minimum)
{
    e.maximum = maximum;
    e.minimum = minimum;
}

} // namespace

RoomRuleEntry roomRuleTable[kRoomRuleEntries] = {};
RoomRuleRow roomRuleRows[kRoomRuleMaxRows] = {};
// Zero until roomRuleSetupRows has run; until then stepping and wrapping refuse every row and
// roomRuleValue returns 0.
int32_t roomRuleRowCount = 0;
bool roomRuleCustom = false;
int32_t roomRuleKinds[kRoomRuleMaxRows] = {};

void roomRuleSetupRows(int32_t family, bool custom)
{
    roomRuleCustom = custom;
    // The whole table is restored before the family's changes, so nothing set for the other family
    // is left in it.
    std::memcpy(roomRuleTable, kBuiltInEntries, sizeof roomRuleTable);
    // Both families.
    setRange(roomRuleTable[12], 256, 0);
    setRange(roomRuleTable[13], 20, 1);
    roomRuleTable[13].defaultValue = 1;
    setRange(roomRuleTable[5], 990, 10);
    if (family == kBlaze) {
        roomRuleTable[12].defaultValue = 192;
        roomRuleTable[5].defaultValue = 120;
        setRange(roomRuleTable[7], 2, 0);
        roomRuleTable[7].defaultValue = 1;
        setRange(roomRuleTable[8], 200, 0);
        roomRuleTable[8].defaultValue = 100;
        // This also undoes earlier stepping, as each row is back on the first entry of its chain.
        std::memcpy(roomRuleRows, kBlazeRows, sizeof kBlazeRows);
        roomRuleRowCount = kBlazeRowCount;
    } else {
        roomRuleTable[12].defaultValue = 96;
        roomRuleTable[5].defaultValue = 70;
        setRange(roomRuleTable[6], 6, 2);
        roomRuleTable[6].defaultValue = 4;
        // Only eight rows are copied. A ninth one left by the other family stays in the array, and
        // roomRuleRowCount keeps the code here from reading it.
        std::memcpy(roomRuleRows, kClassicRows, sizeof kClassicRows);
        roomRuleRowCount = kClassicRowCount;
    }
}

// Kind 1 counts the rows not marked unlisted, 2 those of page 0, 3 those of page 1, and other
// kinds count every row. For the Blaze family that gives 8, 4, 5 and 9.
int32_t roomRuleCountRows(int32_t family, int32_t kind)
{
    const RoomRuleRow* rows = family == kBlaze ? kBlazeRows : kClassicRows;
    const int32_t count = family == kBlaze ? kBlazeRowCount : kClassicRowCount;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        const RoomRuleRow& r = rows[i];
        const bool match = kind == 1 ? r.unlisted == 0 : kind == 2 ? r.page == 0 : kind == 3 ? r.page == 1 : true;
        if (match) ++n;
    }
    return n;
}

// Without custom rules each row reports kind 3, as does a row whose entry lies outside the table.
// The returned array is shared: the next call overwrites it, and slots past the row count are not
// refreshed.
const int32_t* roomRuleRowKinds()
{
    const int32_t count = roomRuleRowCount < kRoomRuleMaxRows ? roomRuleRowCount : kRoomRuleMaxRows;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = roomRuleRows[i].entry;
        const bool known = entry >= 0 && entry < kRoomRuleEntries;
        roomRuleKinds[i] = roomRuleCustom && known ? roomRuleTable[entry].kind : 3;
    }
    return roomRuleKinds;
}

// Here n counts down over the rows of the page. For Blaze, kind 3 and n 2, rows 4 and 5 bring n to
// 0 and row 6 is returned. A negative n or one past the page's end gives -1.
int32_t roomRuleFindPageRow(int32_t family, int32_t kind, int32_t n)
{
    if (kind != 2 && kind != 3) return -1;
    const int32_t page = kind == 2 ? 0 : 1;
    const RoomRuleRow* rows = family == kBlaze ? kBlazeRows : kClassicRows;
    const int32_t count = family == kBlaze ? kBlazeRowCount : kClassicRowCount;
    for (int32_t i = 0; i < count; ++i) {
        if (rows[i].page != page) continue;
        if (n == 0) return i;
        --n;
    }
    return -1;
}

namespace {

bool isEntry(int32_t index) { return index >= 0 && index < kRoomRuleEntries; }

// The entry is checked along with the row, so callers may use it as an index into roomRuleTable at
// once.
bool isCurrentRow(int32_t row)
{
    return row >= 0 && row < roomRuleRowCount && row < kRoomRuleMaxRows && isEntry(roomRuleRows[row].entry);
}

int32_t linkOf(const RoomRuleEntry& e, bool forward) { return forward ? e.next : e.previous; }

} // namespace

// The step changes the row itself: forward from entry 3 the row holds entry 12, and the text
// choice has become the numeric range. Backward from entry 3 there is no link, so the row stays
// and the answer is false.
bool roomRuleStepEntry(int32_t row, bool forward)
{
    if (!isCurrentRow(row)) return false;
    const int32_t to = linkOf(roomRuleTable[roomRuleRows[row].entry], forward);
    if (!isEntry(to)) return false;
    roomRuleRows[row].entry = to;
    return true;
}

// Moves the row to the far end of its chain and puts the item on the outermost value in that
// direction. From entry 3, forward ends on entry 12 with the value at its maximum, 256. For an
// invalid row, out is returned with its contents untouched.
RoomRuleEntry* roomRuleWrapRow(RoomRuleItem* items, RoomRuleEntry* out, int32_t row, bool forward)
{
    if (!isCurrentRow(row)) return out;
    int32_t entry = roomRuleRows[row].entry;
    // A chain is at most as long as the table: a looped link cannot hold the walk.
    for (int step = 0; step < kRoomRuleEntries && isEntry(linkOf(roomRuleTable[entry], forward)); ++step)
        entry = linkOf(roomRuleTable[entry], forward);
    roomRuleRows[row].entry = entry;
    const RoomRuleEntry& e = roomRuleTable[entry];
    if (out) *out = e;
    if (items && row < kRoomRuleItems) items[row] = {e.minimum, forward ? e.maximum : e.minimum, e.maximum, e.step};
    return out;
}

// The result is a position counted from 0 over the whole chain. For rule 4 on entry 13, a value of
// 5 gives 5 - 1 = 4, plus 1 for the single value of entry 4, so 5; on entry 4 itself, its value 3
// gives 0. A rule that no current row holds gives 0.
int32_t roomRuleValue(const RoomRuleItem* items, int32_t ruleId)
{
    const int32_t count = roomRuleRowCount < kRoomRuleMaxRows ? roomRuleRowCount : kRoomRuleMaxRows;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entry = roomRuleRows[i].entry;
        if (!isEntry(entry) || roomRuleTable[entry].id != ruleId) continue;
        const RoomRuleEntry& e = roomRuleTable[entry];
        const int32_t value = items && i < kRoomRuleItems ? items[i].value : -1;
        int32_t result = value - e.minimum;
        // In this table the links are equal only when both are -1, which means a rule with a
        // single entry and nothing to add.
        if (e.previous == e.next) return result;
        // The entries before this one in its chain each count their whole range.
        int32_t p = e.previous;
        for (int step = 0; step < kRoomRuleEntries && isEntry(p); ++step) {
            result += roomRuleTable[p].maximum - roomRuleTable[p].minimum + 1;
            p = roomRuleTable[p].previous;
        }
        return result;
    }
    return 0;
}

RoomRecord joinedRoomRecord = {};

// Here kind is the number of a conversion, not the kind field of an entry. Kind 5, for example,
// turns room value 60 into 70, adding back the minimum of 10 that roomRuleValue took off.
int32_t roomRuleConvertValue(int32_t value, int32_t fallback, int32_t kind)
{
    switch (kind) {
    case 0: return value + 1;
    // These flags are stored inverted: room value 0 means on and every other value off.
    case 1:
    case 10: return value == 0 ? 1 : 0;
    case 3: return value - 1;
    case 4: return value == 0 ? 0 : value + 1;
    case 5: return value + 10;
    case 6: return value + 2;
    case 7:
    case 8: return value;
    case 9: return value + 1;
    default: return fallback;
    }
}

namespace {

// The rule bytes of the joined room's rule-condition record.
const uint8_t* joinedRuleBytes() { return joinedRoomRecord.bytes + RoomRecord::kRuleRecordOffset; }

uint8_t ruleByte(int offset, int kind)
{
    return static_cast<uint8_t>(roomRuleConvertValue(joinedRuleBytes()[offset], 0, kind));
}

// The narrowing cast matters for kind 3: room value 0 becomes -1 and then 0xFFFF, which
// roomValueOf turns back into 0.
uint16_t ruleWord(int offset, int kind)
{
    ByteReader reader(joinedRoomRecord.bytes, sizeof joinedRoomRecord.bytes, ByteReader::Order::Little);
    reader.seek(RoomRecord::kRuleRecordOffset + static_cast<size_t>(offset));
    const int32_t value = reader.u16();
    return static_cast<uint16_t>(roomRuleConvertValue(value, 0, kind));
}

uint8_t ruleFlag(int offset, int kind) { return ruleByte(offset, kind) != 0 ? 1 : 0; }

// The room value of the minimum attack chain is the chain itself (its text choice, no
// minimum, is 0; a chain of n is n, as roomRuleValue counts it), so it is taken unchanged:
// adding one as the text-choice conversion does would make a room of a minimum chain of n
// play with n + 1.
uint8_t attackChainOf(int offset) { return ruleByte(offset, 7); }

// Bring packed options into the ranges a peer's exchange record is brought into, then make
// them the family's current options.
template <class Options>
void storeRanged(Options options, Options& current)
{
    RuleOptionsExchange exchange = {};
    writeRuleOptions(options, exchange);
    readRuleOptions(exchange, options);
    current = options;
}

} // namespace

namespace {

// The room value that conversion `kind` turns into `value`.
int32_t roomValueOf(int32_t value, int32_t kind)
{
    // Undoes roomRuleConvertValue for the kinds roomRuleStoreOptions uses. A kind added there
    // needs a case here too, unless its value is stored unchanged.
    switch (kind) {
    case 0:
    case 9: return value - 1;
    case 1:
    case 10: return value == 0 ? 1 : 0;
    case 3: return (value + 1) & 0xFFFF;  // the 16-bit "none" (0xFFFF) is room value 0
    case 5: return value - 10;
    case 6: return value - 2;
    default: return value;
    }
}

void putRoomByte(uint8_t* rule, int offset, int32_t value, int kind)
{
    // Clamping before the cast keeps a negative result from wrapping: an option of 0 with kind 0
    // gives -1 and is stored as 0, not 255.
    rule[offset] = static_cast<uint8_t>(std::clamp(roomValueOf(value, kind), 0, 255));
}

void putRoomWord(uint8_t* rule, int offset, int32_t value, int kind)
{
    // The low byte goes first, as ruleWord reads it. A target of 120 with kind 5 is 110, stored as
    // 0x6e, 0x00.
    const int32_t v = std::clamp(roomValueOf(value, kind), 0, 0xFFFF);
    rule[offset] = static_cast<uint8_t>(v & 0xFF);
    rule[offset + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

// The record must reach offset 0x1d for Blaze and 0x1b otherwise. Byte 0, by which roomRulePack
// chooses the family, is not written here, nor is the gap at 0x19 in the Blaze layout.
void roomRuleStoreOptions(uint8_t* rule, bool blaze)
{
    if (blaze) {
        const BlazeRuleOptions& o = blazeRuleOptions;
        putRoomByte(rule, 0x12, o.flag100Option, 1);
        putRoomByte(rule, 0x13, o.option11, 10);
        putRoomByte(rule, 0x14, o.minAttackChain, 7);
        putRoomByte(rule, 0x15, o.blazeGaugeGain, 7);
        putRoomByte(rule, 0x16, o.blazePowerPercent, 8);
        putRoomByte(rule, 0x17, o.gamesToWin, 0);
        putRoomByte(rule, 0x18, o.setsToWin, 9);
        putRoomWord(rule, 0x1a, o.marginTime, 3);
        putRoomWord(rule, 0x1c, o.targetPoints, 5);
    } else {
        // The layouts part at 0x15: one byte here stands where Blaze has two, so the win counts
        // move down by one and the words by two.
        const ClassicRuleOptions& o = classicRuleOptions;
        putRoomByte(rule, 0x12, o.flag100Option, 1);
        putRoomByte(rule, 0x13, o.option15, 10);
        putRoomByte(rule, 0x14, o.minAttackChain, 7);
        putRoomByte(rule, 0x15, o.eraseCount, 6);
        putRoomByte(rule, 0x16, o.gamesToWin, 0);
        putRoomByte(rule, 0x17, o.setsToWin, 9);
        putRoomWord(rule, 0x18, o.marginTime, 3);
        putRoomWord(rule, 0x1a, o.targetPoints, 5);
    }
}

void roomRulePack()
{
    // Any family byte other than 1 is read with the classic layout.
    if (joinedRuleBytes()[0] == kBlaze) {
        BlazeRuleOptions options;
        // The record does not fill every field by itself, so the reset gives the options a defined
        // starting state.
        resetRuleOptions(options);
        options.minAttackChain = attackChainOf(0x14);
        options.targetPoints = ruleWord(0x1c, 5);
        options.marginTime = ruleWord(0x1a, 3);
        options.blazeGaugeGain = ruleByte(0x15, 7);
        options.blazePowerPercent = ruleByte(0x16, 8);
        options.gamesToWin = clampWins(ruleByte(0x17, 0));
        options.setsToWin = clampWins(ruleByte(0x18, 9));
        options.flag100Option = ruleFlag(0x12, 1);
        options.option11 = ruleFlag(0x13, 10);
        options.initialised = 1;
        storeRanged(options, blazeRuleOptions);
    } else {
        ClassicRuleOptions options;
        resetRuleOptions(options);
        options.eraseCount = ruleByte(0x15, 6);
        options.minAttackChain = attackChainOf(0x14);
        options.targetPoints = ruleWord(0x1a, 5);
        options.marginTime = ruleWord(0x18, 3);
        options.gamesToWin = ruleByte(0x16, 0);
        options.setsToWin = ruleByte(0x17, 9);
        options.flag100Option = ruleFlag(0x12, 1);
        options.option15 = ruleFlag(0x13, 10);
        options.initialised = 1;
        storeRanged(options, classicRuleOptions);
    }
}
