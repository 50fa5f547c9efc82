// The room rule table: rows per page, stepping and wrapping between a rule's entries, the
// room values a room record carries, and a sweep of every reachable value of every rule
// through the room record and the packing back into the rule options.

#include <gtest/gtest.h>

#include <cstring>

#include "menu/RoomRuleTable.h"
#include "rules/RuleOptions.h"

namespace room_rule_table_test {

namespace {

constexpr int kClassic = 0;
constexpr int kBlaze = 1;

// Items as a room screen starts them: each row on its entry's default (the minimum when the
// entry has none).
void defaultItems(RoomRuleItem* items)
{
    for (int i = 0; i < kRoomRuleItems; ++i) items[i] = {-1, -1, -1, -1};
    for (int i = 0; i < roomRuleRowCount; ++i) {
        const RoomRuleEntry& e = roomRuleTable[roomRuleRows[i].entry];
        items[i] = {e.minimum, e.defaultValue >= 0 ? e.defaultValue : e.minimum, e.maximum, e.step};
    }
}

int rowOfRule(int ruleId)
{
    for (int i = 0; i < roomRuleRowCount; ++i)
        if (roomRuleTable[roomRuleRows[i].entry].id == ruleId) return i;
    return -1;
}

// The rule bytes of a room record (offsets from the rule-condition record), as the room
// record table lays them out per family; the test's own copy of that table.
struct Slot {
    int offset;
    int ruleClassic;
    int ruleBlaze;
    bool word;
};
constexpr Slot kSlots[] = {
    {0x12, 1, 1, false}, {0x13, 10, 10, false}, {0x14, 4, 4, false}, {0x15, 6, 7, false}, {0x16, 0, 8, false},
    {0x17, 9, 0, false}, {0x1a, 5, 3, true},    {0x1c, -1, 5, true},
};

void writeRoom(int family, const RoomRuleItem* items)
{
    std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
    uint8_t* rules = joinedRoomRecord.bytes + RoomRecord::kRuleRecordOffset;
    rules[0] = static_cast<uint8_t>(family);
    auto put = [&](int offset, int value, bool word) {
        rules[offset] = static_cast<uint8_t>(value & 0xFF);
        if (word) rules[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    };
    for (const Slot& s : kSlots) {
        const int rule = family == kBlaze ? s.ruleBlaze : s.ruleClassic;
        if (rule >= 0) put(s.offset, roomRuleValue(items, rule), s.word);
    }
    // 0x18: classic rule 3 as a word, Blaze rule 9 as a byte.
    if (family == kBlaze) put(0x18, roomRuleValue(items, 9), false);
    else put(0x18, roomRuleValue(items, 3), true);
}

// The option a rule stands for after packing, read from the family's options.
int packedOption(int family, int ruleId)
{
    const BlazeRuleOptions& b = blazeRuleOptions;
    const ClassicRuleOptions& c = classicRuleOptions;
    const bool blaze = family == kBlaze;
    switch (ruleId) {
    case 0: return blaze ? b.gamesToWin : c.gamesToWin;
    case 1: return blaze ? b.flag100Option : c.flag100Option;
    case 3: return blaze ? b.marginTime : c.marginTime;
    case 4: return blaze ? b.minAttackChain : c.minAttackChain;
    case 5: return blaze ? b.targetPoints : c.targetPoints;
    case 6: return c.eraseCount;
    case 7: return b.blazeGaugeGain;
    case 8: return b.blazePowerPercent;
    case 9: return blaze ? b.setsToWin : c.setsToWin;
    case 10: return blaze ? b.option11 : c.option15;
    }
    return -1;
}

// What a rule edited to `value` on `entry` means as an option: the numbers are the option;
// the text choices are "off" for the margin time (0xFFFF), no minimum chain (the least chain,
// 1) and one set; the two switches are on exactly at 0.
int expectedOption(int ruleId, int entry, int value)
{
    const bool text = entry == 3 || entry == 4 || entry == 9;
    switch (ruleId) {
    case 1:
    case 10: return value == 0 ? 1 : 0;
    case 3: return text ? 0xFFFF : value;
    case 4: return text ? 1 : value;
    case 9: return text ? 1 : value;
    default: return value;
    }
}

class RoomRuleTableTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
        resetRuleOptions(blazeRuleOptions);
        resetRuleOptions(classicRuleOptions);
    }
    RoomRuleItem items[kRoomRuleItems] = {};
};

TEST_F(RoomRuleTableTest, CountAndFindPageRows)
{
    struct Count {
        int family, kind, expected;
    };
    for (const Count& c : {Count{1, 1, 8}, Count{0, 1, 7}, Count{1, 3, 5}, Count{0, 3, 4}, Count{0, 2, 4},
                           Count{1, 2, 4}, Count{7, 2, 4}, Count{1, 7, 9}, Count{0, 7, 8}, Count{-1, 3, 4}})
        EXPECT_EQ(roomRuleCountRows(c.family, c.kind), c.expected) << c.family << "/" << c.kind;

    struct Find {
        int family, kind, n, expected;
    };
    for (const Find& f : {Find{1, 3, 0, 4}, Find{0, 3, 3, 7}, Find{0, 3, 4, -1}, Find{1, 3, 4, 8},
                          Find{1, 3, 5, -1}, Find{0, 2, 0, 0}, Find{1, 2, 3, 3}, Find{1, 2, 4, -1},
                          Find{0, 1, 0, -1}, Find{0, 7, 0, -1}, Find{1, 2, -1, -1}, Find{5, 3, 0, 4}})
        EXPECT_EQ(roomRuleFindPageRow(f.family, f.kind, f.n), f.expected)
            << f.family << "/" << f.kind << "/" << f.n;
}

TEST_F(RoomRuleTableTest, RowKindsFollowTheCustomFlag)
{
    roomRuleSetupRows(kBlaze, false);
    const int32_t* kinds = roomRuleRowKinds();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(kinds[i], 3) << i;
    roomRuleSetupRows(kBlaze, true);
    const int32_t expected[9] = {3, 2, 3, 3, 1, 2, 3, 3, 2};
    kinds = roomRuleRowKinds();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(kinds[i], expected[i]) << i;
}

TEST_F(RoomRuleTableTest, StepAndWrapMoveAlongARulesChain)
{
    roomRuleSetupRows(kClassic, true);
    const int row = rowOfRule(3);
    ASSERT_EQ(row, 4);
    ASSERT_EQ(roomRuleRows[row].entry, 3);
    items[row] = {7, 7, 7, 7};
    EXPECT_TRUE(roomRuleStepEntry(row, true));
    EXPECT_EQ(roomRuleRows[row].entry, 12);
    EXPECT_EQ(items[row].value, 7) << "stepping leaves the item";
    EXPECT_FALSE(roomRuleStepEntry(row, true));
    EXPECT_EQ(roomRuleRows[row].entry, 12);
    EXPECT_TRUE(roomRuleStepEntry(row, false));
    EXPECT_EQ(roomRuleRows[row].entry, 3);
    EXPECT_FALSE(roomRuleStepEntry(row, false));
    // Rows outside the current ones change nothing.
    for (int bad : {-1, 8, 9, 11, 1000}) EXPECT_FALSE(roomRuleStepEntry(bad, true)) << bad;

    RoomRuleEntry out = {};
    roomRuleRows[row].entry = 12;
    EXPECT_EQ(roomRuleWrapRow(items, &out, row, false), &out);
    EXPECT_EQ(roomRuleRows[row].entry, 3);
    EXPECT_EQ(out.id, 3);
    EXPECT_EQ(out.kind, 3);
    EXPECT_EQ(items[row].minimum, 3);
    EXPECT_EQ(items[row].value, 3);
    EXPECT_EQ(items[row].maximum, 3);
    EXPECT_EQ(items[row].step, 1);

    roomRuleWrapRow(items, &out, row, true);
    EXPECT_EQ(roomRuleRows[row].entry, 12);
    EXPECT_EQ(out.maximum, 256);
    EXPECT_EQ(items[row].minimum, 0);
    EXPECT_EQ(items[row].value, 256);
    EXPECT_EQ(items[row].maximum, 256);
    EXPECT_EQ(items[row].step, 32);

    // A row without a chain wraps onto its own entry; going backward starts at the minimum.
    const int rule5 = rowOfRule(5);
    roomRuleWrapRow(items, &out, rule5, false);
    EXPECT_EQ(roomRuleRows[rule5].entry, 5);
    EXPECT_EQ(items[rule5].value, 10);

    const RoomRuleItem before = items[0];
    out = {};
    for (int bad : {-1, 8, 11}) EXPECT_EQ(roomRuleWrapRow(items, &out, bad, true), &out) << bad;
    EXPECT_EQ(out.maximum, 0) << "nothing copied for a row outside the current rows";
    EXPECT_EQ(std::memcmp(&before, &items[0], sizeof before), 0);
}

// A looped chain (a table patched wrongly) ends the walks instead of holding them.
TEST_F(RoomRuleTableTest, ALoopedChainDoesNotHoldTheWalks)
{
    roomRuleSetupRows(kClassic, true);
    roomRuleTable[12].next = 3;
    roomRuleTable[3].previous = 12;
    const int row = rowOfRule(3);
    RoomRuleEntry out = {};
    roomRuleWrapRow(items, &out, row, true);
    EXPECT_TRUE(roomRuleRows[row].entry == 3 || roomRuleRows[row].entry == 12);
    items[row].value = roomRuleTable[roomRuleRows[row].entry].minimum;
    (void)roomRuleValue(items, 3);
}

TEST_F(RoomRuleTableTest, RoomValuesOfADefaultBlazeRoom)
{
    roomRuleSetupRows(kBlaze, true);
    defaultItems(items);
    struct Value {
        int rule, expected;
    };
    for (const Value& v : {Value{1, 1}, Value{10, 1}, Value{4, 0}, Value{7, 1}, Value{8, 100}, Value{0, 1},
                           Value{9, 0}, Value{3, 0}, Value{5, 110}, Value{6, 0}, Value{2, 0}, Value{11, 0},
                           Value{-1, 0}})
        EXPECT_EQ(roomRuleValue(items, v.rule), v.expected) << "rule " << v.rule;

    writeRoom(kBlaze, items);
    roomRulePack();
    const BlazeRuleOptions& b = blazeRuleOptions;
    // The text choice of the minimum chain (0) is brought to the least chain, 1.
    EXPECT_EQ(b.minAttackChain, 1);
    EXPECT_EQ(b.targetPoints, 120);
    EXPECT_EQ(b.marginTime, 0xFFFF);
    EXPECT_EQ(b.blazeGaugeGain, 1);
    EXPECT_EQ(b.blazePowerPercent, 100);
    EXPECT_EQ(b.gamesToWin, 2);
    EXPECT_EQ(b.setsToWin, 1);
    EXPECT_EQ(b.flag100Option, 0);
    EXPECT_EQ(b.option11, 0);
    EXPECT_EQ(b.initialised, 1);
}

TEST_F(RoomRuleTableTest, RoomValuesCountAcrossAChain)
{
    roomRuleSetupRows(kClassic, true);
    defaultItems(items);
    const int rule3 = rowOfRule(3), rule6 = rowOfRule(6), rule4 = rowOfRule(4), rule9 = rowOfRule(9);
    roomRuleStepEntry(rule3, true);
    items[rule3].value = 128;
    items[rule6].value = 5;
    EXPECT_EQ(roomRuleValue(items, 3), 129);
    EXPECT_EQ(roomRuleValue(items, 6), 3);
    roomRuleStepEntry(rule4, true);
    items[rule4].value = 20;
    EXPECT_EQ(roomRuleValue(items, 4), 20);
    roomRuleStepEntry(rule9, true);
    items[rule9].value = 99;
    EXPECT_EQ(roomRuleValue(items, 9), 98);
    items[rowOfRule(5)].value = 990;
    EXPECT_EQ(roomRuleValue(items, 5), 980);

    writeRoom(kClassic, items);
    roomRulePack();
    EXPECT_EQ(classicRuleOptions.marginTime, 128);
    EXPECT_EQ(classicRuleOptions.eraseCount, 5);
    EXPECT_EQ(classicRuleOptions.minAttackChain, 20);
    EXPECT_EQ(classicRuleOptions.setsToWin, 99);
    EXPECT_EQ(classicRuleOptions.targetPoints, 990);
}

// Every family, row, reachable entry and value: the room value written into a room record
// and packed comes back as the option the player edited.
TEST_F(RoomRuleTableTest, EveryReachableValueComesBackAsTheEditedOption)
{
    int checked = 0;
    for (int family : {kClassic, kBlaze}) {
        roomRuleSetupRows(family, true);
        for (int row = 0; row < roomRuleRowCount; ++row) {
            RoomRuleEntry out;
            roomRuleSetupRows(family, true);
            defaultItems(items);
            roomRuleWrapRow(items, &out, row, false);  // the chain's first entry
            const int ruleId = roomRuleTable[roomRuleRows[row].entry].id;
            do {
                const int entry = roomRuleRows[row].entry;
                const RoomRuleEntry& e = roomRuleTable[entry];
                for (int v = e.minimum; v <= e.maximum; v += e.step) {
                    items[row].value = v;
                    writeRoom(family, items);
                    roomRulePack();
                    EXPECT_EQ(packedOption(family, ruleId), expectedOption(ruleId, entry, v))
                        << "family " << family << " rule " << ruleId << " entry " << entry << " value " << v;
                    ++checked;
                }
            } while (roomRuleStepEntry(row, true));
        }
    }
    // Classic 99 + 100 + 2 + 2 + 10 + 21 + 99 + 5 values, Blaze 99 + 100 + 2 + 2 + 3 + 21 + 10
    // + 21 + 99: every range of both tables.
    EXPECT_EQ(checked, 338 + 357);
}

// Records of all 0x00 and all 0xFF (a peer's room record) pack inside the rule ranges.
TEST_F(RoomRuleTableTest, ExtremeRecordsPackInsideTheRanges)
{
    for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
        for (int family : {kClassic, kBlaze}) {
            std::memset(&joinedRoomRecord, fill, sizeof joinedRoomRecord);
            joinedRoomRecord.bytes[RoomRecord::kRuleRecordOffset] = static_cast<uint8_t>(family);
            roomRulePack();
            const bool blaze = family == kBlaze;
            const int chain = packedOption(family, 4), points = packedOption(family, 5);
            const int margin = packedOption(family, 3), games = packedOption(family, 0), sets = packedOption(family, 9);
            SCOPED_TRACE(testing::Message() << "fill " << int(fill) << " family " << family);
            EXPECT_TRUE(chain >= 1 && chain <= 20) << chain;
            EXPECT_TRUE(points >= 10 && points <= 990) << points;
            EXPECT_TRUE(margin == 0xFFFF || margin <= 256) << margin;
            EXPECT_TRUE(games >= 1 && games <= 100) << games;
            EXPECT_TRUE(sets >= 1 && sets <= 100) << sets;
            EXPECT_LE(packedOption(family, 1), 1);
            EXPECT_LE(packedOption(family, 10), 1);
            if (blaze) {
                EXPECT_LE(blazeRuleOptions.blazeGaugeGain, 2);
                EXPECT_LE(blazeRuleOptions.blazePowerPercent, 200);
            } else {
                EXPECT_TRUE(classicRuleOptions.eraseCount >= 2 && classicRuleOptions.eraseCount <= 6);
            }
        }
    }
}

// A room made from a cabinet's own options carries them as room values: packing the room
// gives the same options back, match-up after match-up, whatever they were.
TEST_F(RoomRuleTableTest, OptionsStoredInARoomPackBackUnchanged)
{
    ClassicRuleOptions classic;
    resetRuleOptions(classic);
    classic.gamesToWin = 4;
    classic.setsToWin = 2;
    classic.eraseCount = 5;
    classic.minAttackChain = 3;
    classic.marginTime = 96;
    classic.targetPoints = 120;
    classic.flag100Option = 1;
    classic.option15 = 0;
    BlazeRuleOptions blaze;
    resetRuleOptions(blaze);
    blaze.gamesToWin = 3;
    blaze.setsToWin = 1;
    blaze.minAttackChain = 2;
    blaze.blazeGaugeGain = 1;
    blaze.blazePowerPercent = 150;
    blaze.marginTime = 0xFFFF;  // no margin time
    blaze.targetPoints = 70;
    blaze.flag100Option = 0;
    blaze.option11 = 1;
    for (int family : {kClassic, kBlaze}) {
        SCOPED_TRACE(family == kBlaze ? "Blaze" : "classic");
        classicRuleOptions = classic;
        blazeRuleOptions = blaze;
        for (int matchUp = 0; matchUp < 3; ++matchUp) {
            std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
            uint8_t* rule = joinedRoomRecord.bytes + RoomRecord::kRuleRecordOffset;
            rule[0] = static_cast<uint8_t>(family);
            roomRuleStoreOptions(rule, family == kBlaze);
            roomRulePack();
        }
        if (family == kBlaze) {
            const BlazeRuleOptions& o = blazeRuleOptions;
            EXPECT_EQ(o.gamesToWin, 3);
            EXPECT_EQ(o.setsToWin, 1);
            EXPECT_EQ(o.minAttackChain, 2);
            EXPECT_EQ(o.blazeGaugeGain, 1);
            EXPECT_EQ(o.blazePowerPercent, 150);
            EXPECT_EQ(o.marginTime, 0xFFFF);
            EXPECT_EQ(o.targetPoints, 70);
            EXPECT_EQ(o.flag100Option, 0);
            EXPECT_EQ(o.option11, 1);
        } else {
            const ClassicRuleOptions& o = classicRuleOptions;
            EXPECT_EQ(o.gamesToWin, 4);
            EXPECT_EQ(o.setsToWin, 2);
            EXPECT_EQ(o.eraseCount, 5);
            EXPECT_EQ(o.minAttackChain, 3);
            EXPECT_EQ(o.marginTime, 96);
            EXPECT_EQ(o.targetPoints, 120);
            EXPECT_EQ(o.flag100Option, 1);
            EXPECT_EQ(o.option15, 0);
        }
    }
}

} // namespace

} // namespace room_rule_table_test
