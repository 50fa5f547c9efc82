// Packing the joined club room's rules into the rule options: each rule back to its own
// value from the room value, the other options at their defaults, and values from a hostile
// room record brought into the setup screens' ranges.

#include <gtest/gtest.h>

#include <cstring>

#include "menu/RoomRuleTable.h"
#include "rules/RuleOptions.h"

namespace room_rule_pack_test {

namespace {

// Put a rule byte or little-endian word into the joined room's rule-condition record.
void putByte(int offset, uint8_t value) { joinedRoomRecord.bytes[RoomRecord::kRuleRecordOffset + offset] = value; }
void putWord(int offset, uint16_t value)
{
    putByte(offset, static_cast<uint8_t>(value & 0xFF));
    putByte(offset + 1, static_cast<uint8_t>(value >> 8));
}

class RoomRulePackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
        std::memset(&blazeRuleOptions, 0xAB, sizeof blazeRuleOptions);
        std::memset(&classicRuleOptions, 0xAB, sizeof classicRuleOptions);
    }
    void TearDown() override
    {
        std::memset(&joinedRoomRecord, 0, sizeof joinedRoomRecord);
        resetRuleOptions(blazeRuleOptions);
        resetRuleOptions(classicRuleOptions);
    }
};

TEST(RoomRuleConvertTest, RoomRuleConvertValueKinds)
{
    struct Case {
        int kind;
        int value;
        int expected;
    };
    for (const Case& c : {Case{0, 2, 3}, Case{1, 0, 1}, Case{1, 5, 0}, Case{2, 7, -9}, Case{3, 0, -1}, Case{3, 97, 96},
                          Case{4, 0, 0}, Case{4, 3, 4}, Case{5, 0, 10}, Case{5, 980, 990}, Case{6, 2, 4}, Case{7, 9, 9},
                          Case{8, 100, 100}, Case{9, 1, 2}, Case{10, 0, 1}, Case{10, 1, 0}, Case{11, 4, -9}})
        EXPECT_EQ(roomRuleConvertValue(c.value, -9, c.kind), c.expected) << "kind " << c.kind << " value " << c.value;
}

TEST_F(RoomRulePackTest, RoomRulePackBlazeRoom)
{
    putByte(0, 1);  // Blaze
    putByte(0x12, 0);
    putByte(0x13, 1);
    putByte(0x14, 2);
    putByte(0x15, 1);
    putByte(0x16, 80);
    putByte(0x17, 2);
    putByte(0x18, 4);
    putWord(0x1a, 97);
    putWord(0x1c, 500);
    const ClassicRuleOptions classicBefore = classicRuleOptions;
    roomRulePack();
    EXPECT_EQ(blazeRuleOptions.minAttackChain, 2) << "the room value of a minimum chain is the chain";
    EXPECT_EQ(blazeRuleOptions.targetPoints, 510);
    EXPECT_EQ(blazeRuleOptions.marginTime, 96);
    EXPECT_EQ(blazeRuleOptions.blazeGaugeGain, 1);
    EXPECT_EQ(blazeRuleOptions.blazePowerPercent, 80);
    EXPECT_EQ(blazeRuleOptions.gamesToWin, 3);
    EXPECT_EQ(blazeRuleOptions.setsToWin, 5);
    EXPECT_EQ(blazeRuleOptions.flag100Option, 1);
    EXPECT_EQ(blazeRuleOptions.option11, 0);
    EXPECT_EQ(blazeRuleOptions.initialised, 1);
    // The other family is left alone.
    EXPECT_EQ(std::memcmp(&classicBefore, &classicRuleOptions, sizeof classicBefore), 0);
}

TEST_F(RoomRulePackTest, RoomRulePackClassicRoom)
{
    putByte(0, 0);  // classic
    putByte(0x12, 1);
    putByte(0x13, 0);
    putByte(0x14, 0);
    putByte(0x15, 2);
    putByte(0x16, 1);
    putByte(0x17, 0);
    putWord(0x18, 0);
    putWord(0x1a, 60);
    const BlazeRuleOptions blazeBefore = blazeRuleOptions;
    roomRulePack();
    EXPECT_EQ(classicRuleOptions.eraseCount, 4);
    // The text entry (no minimum) packs to 0, which the setup range keeps as 1: every attack
    // is a chain of at least one.
    EXPECT_EQ(classicRuleOptions.minAttackChain, 1);
    EXPECT_EQ(classicRuleOptions.targetPoints, 70);
    EXPECT_EQ(classicRuleOptions.marginTime, 0xFFFF);  // the text entry: off
    EXPECT_EQ(classicRuleOptions.garbageKind, kGarbageKindOrdinary);
    EXPECT_EQ(classicRuleOptions.gamesToWin, 2);
    EXPECT_EQ(classicRuleOptions.setsToWin, 1);
    EXPECT_EQ(classicRuleOptions.flag100Option, 0);
    EXPECT_EQ(classicRuleOptions.option15, 1);
    EXPECT_EQ(classicRuleOptions.initialised, 1u);
    EXPECT_EQ(std::memcmp(&blazeBefore, &blazeRuleOptions, sizeof blazeBefore), 0);
}

TEST_F(RoomRulePackTest, RoomRulePackHostileRoomStaysInRange)
{
    putByte(0, 0);
    std::memset(joinedRoomRecord.bytes + RoomRecord::kRuleRecordOffset + 0x12, 0xFF, 12);
    roomRulePack();
    EXPECT_EQ(classicRuleOptions.eraseCount, 4);         // 255 + 2 wraps to 1: fewer than two
    EXPECT_EQ(classicRuleOptions.minAttackChain, 20);    // 255 is past the longest chain
    EXPECT_EQ(classicRuleOptions.targetPoints, 10);      // 0xFFFF + 10 wraps to 9
    EXPECT_EQ(classicRuleOptions.marginTime, 0xFFFF);    // 0xFFFF - 1 is negative as signed: off
    EXPECT_EQ(classicRuleOptions.gamesToWin, 1);         // 256 wraps to 0
    EXPECT_EQ(classicRuleOptions.setsToWin, 1);

    putByte(0, 1);
    roomRulePack();
    EXPECT_EQ(blazeRuleOptions.blazeGaugeGain, 2);
    EXPECT_EQ(blazeRuleOptions.blazePowerPercent, 200);
    EXPECT_EQ(blazeRuleOptions.targetPoints, 10);
    EXPECT_EQ(blazeRuleOptions.gamesToWin, 1);
    EXPECT_EQ(blazeRuleOptions.setsToWin, 1);
}

} // namespace

} // namespace room_rule_pack_test
