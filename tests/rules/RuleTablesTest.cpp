/*
 * Fixes the rule data of the classic and Blaze families: default records, handicap, chain power,
 * shape and style tables. It then checks the path of the options: they are written into a 12-byte
 * exchange, read back with values brought into range, and copied by a mode into the rule record
 * used for play. The last tests build real modes in the match fixture and look at what
 * construction registers with the manager. Those tests change the shared option objects and reset
 * them at the end, since the modes read the same objects.
 */
#include "RulesFixture.h"

#include "rules/ColorBuf.h"
#include "rules/GameMode.h"
#include "runtime/SceneId.h"

#include <cstring>

namespace rule_tables_test {

using namespace Nubi::GameMode;

namespace {

// One expected result per family; the record is a copy, so the checks do not depend on the
// functions that supplied it.
struct RecordCase {
    const char* name;
    RuleRecord record;
    uint32_t flags;
    uint16_t targetPoints;
    int16_t marginTime;
    uint8_t groupBonus[12];
    uint8_t colourBonus[5];
};

} // namespace

TEST(RuleRecord, DefaultRecordsOfBothFamilies)
{
    const RecordCase cases[] = {
        {"classic", classicDefaultRuleRecord(), 0x1029D, 70, 96, {0, 0, 0, 0, 2, 3, 4, 5, 6, 7, 10, 10}, {0, 3, 6, 12, 24}},
        {"Blaze", blazeDefaultRuleRecord(), 0x29C93, 120, 192, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 8, 8}, {0, 2, 4, 8, 16}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record.flags, c.flags);
        EXPECT_EQ(c.record.eraseCount, 4);
        EXPECT_EQ(c.record.minAttackChain, 1);
        EXPECT_EQ(c.record.targetPoints, c.targetPoints);
        EXPECT_EQ(c.record.marginTime, c.marginTime);
        EXPECT_EQ(std::memcmp(c.record.groupBonus, c.groupBonus, 12), 0);
        EXPECT_EQ(std::memcmp(c.record.colourBonus, c.colourBonus, 5), 0);
        // The record is read as raw bytes: 27 up to 59 must be zero. This ties the test to the
        // layout, so a field added before byte 27 shifts the checked range.
        const uint8_t* tail = reinterpret_cast<const uint8_t*>(&c.record) + 27;
        for (int i = 0; i < 33; ++i)
            EXPECT_EQ(tail[i], 0) << "byte " << 27 + i;
        // A group larger than twelve uses the twelve-blob bonus.
        EXPECT_EQ(c.record.groupBonusFor(15), c.groupBonus[11]);
        // The first entry belongs to a group of one, so size 0 has no entry of its own and must
        // give 0 without reading in front of the array.
        EXPECT_EQ(c.record.groupBonusFor(0), 0);
        // Entry 0 belongs to one colour, so five colours use entry 4.
        EXPECT_EQ(c.record.colourBonusFor(5), c.colourBonus[4]);
    }
}

TEST(RuleTables, HandicapRowsAndClampedLevels)
{
    struct Row { int level; int classicColours, classicSpeed, classicGarbage; int blazeColours, blazeSpeed, blazePower, blazeGauge; };
    const Row rows[] = {
        {0, 3, 1, 0, 3, 1, 150, 3},
        {1, 3, 3, 0, 3, 3, 125, 1},
        {2, 4, 5, 0, 4, 5, 100, 0},
        {3, 5, 7, 0, 4, 7, 75, 0},
        {4, 5, 19, 12, 5, 9, 50, 0},
        {5, 5, 19, 12, 5, 9, 50, 0},    // beyond the table: last row
        {200, 5, 19, 12, 5, 9, 50, 0},
        {-1, 3, 1, 0, 3, 1, 150, 3},    // below the table: first row
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        // Levels outside the table are held at its ends: 200 gives row 4 and -1 gives row 0, so a
        // level from elsewhere cannot index past the rows.
        const HandicapRow& c = classicHandicapRow(r.level);
        EXPECT_EQ(c.colourCount, r.classicColours);
        EXPECT_EQ(c.speedLevel, r.classicSpeed);
        // Classic leaves the power at 100 percent on every level and gives starting garbage on
        // level 4, while Blaze changes the power from 150 down to 50.
        EXPECT_EQ(c.powerPercent, 100);
        EXPECT_EQ(c.startGarbage, r.classicGarbage);
        const HandicapRow& b = blazeHandicapRow(r.level);
        EXPECT_EQ(b.colourCount, r.blazeColours);
        EXPECT_EQ(b.speedLevel, r.blazeSpeed);
        EXPECT_EQ(b.powerPercent, r.blazePower);
        EXPECT_EQ(b.blazeGaugeStart, r.blazeGauge);
    }
}

TEST(RuleTables, ChainPowerRowsKept)
{
    // The classic table doubles from 8 to 64 and then rises by 32 per link, which gives 64 + 19 *
    // 32 = 672 in the last entry.
    const uint16_t classic[24] = {0, 8, 16, 32, 64, 96, 128, 160, 192, 224, 256, 288,
                                  320, 352, 384, 416, 448, 480, 512, 544, 576, 608, 640, 672};
    const uint16_t normal0[24] = {0, 8, 17, 23, 35, 71, 118, 178, 239, 300, 377, 454, 534, 613, 693,
                                  699, 699, 699, 699, 699, 699, 699, 699, 699};
    const uint16_t blaze0[24] = {0, 6, 11, 14, 19, 30, 50, 76, 101, 151, 176, 181, 216, 252, 277, 302,
                                 328, 353, 378, 403, 428, 454, 479, 504};
    const uint16_t normal1[24] = {0, 8, 17, 22, 34, 67, 112, 168, 224, 280, 350, 420, 490, 560, 630,
                                  699, 699, 699, 699, 699, 699, 699, 699, 699};
    const uint16_t blaze2[24] = {0, 6, 12, 15, 22, 35, 59, 91, 122, 186, 220, 228, 276, 328, 365, 403,
                                 437, 470, 504, 538, 571, 605, 638, 672};
    struct Case { const char* name; const uint16_t* table; const uint16_t* expected; };
    // The k names count from one and the arguments from zero, so k02 is character 1. Numbers
    // outside the 24 characters use the table of character 0.
    const Case cases[] = {
        {"classic", classicChainPower(), classic},
        {"k01 normal", blazeChainPower(0), normal0},
        {"k01 Blaze phase", blazePhaseChainPower(0), blaze0},
        {"k02 normal", blazeChainPower(1), normal1},
        {"k03 Blaze phase", blazePhaseChainPower(2), blaze2},
        {"character 24 acts as 0", blazeChainPower(24), normal0},
        {"no character acts as 0", blazePhaseChainPower(-1), blaze0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 48 bytes are the 24 entries of two bytes each.
        EXPECT_EQ(std::memcmp(c.table, c.expected, 48), 0);
    }
}

TEST(RuleTables, EveryCharacterTableRisesAndNormalTablesLevelOff)
{
    for (int character = 0; character < kCharacterCount; ++character) {
        SCOPED_TRACE(character);
        const uint16_t* normal = blazeChainPower(character);
        const uint16_t* phase = blazePhaseChainPower(character);
        for (int i = 1; i < kChainPowerLinks; ++i) {
            // Normal tables may repeat a value, because they stay flat on their plateau; the phase
            // tables have to rise with every link.
            EXPECT_GE(normal[i], normal[i - 1]);
            EXPECT_GT(phase[i], phase[i - 1]);
        }
        // Normal tables reach their plateau of 699 within the first 15 to 17 links.
        EXPECT_EQ(normal[16], 699);
        EXPECT_LT(normal[13], 699);
    }
}

TEST(RuleTables, ShapeListsAndStyles)
{
    const uint32_t k02[16] = {0x200, 0x200, 0x200, 0x300, 0x200, 0x200, 0x200, 0x400,
                              0x200, 0x200, 0x200, 0x301, 0x200, 0x200, 0x200, 0x401};
    const uint32_t k24[16] = {0x200, 0x300, 0x200, 0x301, 0x200, 0x300, 0x200, 0x400,
                              0x200, 0x301, 0x200, 0x300, 0x200, 0x301, 0x200, 0x401};
    EXPECT_EQ(std::memcmp(characterShapeList(1), k02, sizeof k02), 0);
    EXPECT_EQ(std::memcmp(characterShapeList(23), k24, sizeof k24), 0);
    for (int i = 0; i < 16; ++i) {
        // Character 0 has a uniform list, and a number past the last character falls back to it.
        EXPECT_EQ(characterShapeList(0)[i], 0x200u);
        EXPECT_EQ(characterShapeList(99)[i], 0x200u);
        EXPECT_EQ(classicShapeList()[i], 0x201u);
        EXPECT_EQ(blazeShapeList()[i], 0x200u);
    }
    const uint8_t styles[24] = {0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 1, 0, 1, 0, 0, 2};
    // Bits 3-6 are the character's class: its default computer strength.
    const uint8_t classes[24] = {3, 2, 3, 4, 5, 7, 3, 5, 4, 2, 7, 3, 3, 2, 4, 6, 3, 4, 1, 1, 6, 8, 5, 4};
    // The three parts fill the whole byte: style in bits 0 to 2, class in bits 3 to 6 and a flag
    // in bit 7. Character 13 has style 0, class 2 and the flag, which makes 0x90. Class 8 is why
    // the mask needs four bits.
    for (int c = 0; c < 24; ++c) {
        EXPECT_EQ(characterStyleByte(c) & 7, styles[c]) << c;
        EXPECT_EQ((characterStyleByte(c) >> 3) & 0xF, classes[c]) << c;
        EXPECT_EQ((characterStyleByte(c) & 0x80) != 0, c == 13 || c == 16) << c;
    }
}

TEST(RuleOptions, ExchangeBytesOfBothFamilies)
{
    ClassicRuleOptions classic = {5, 3, 0x1234, 0x00A0, -1, 4, 2, 1, 9, 1};
    RuleOptionsExchange exchange = {{17, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    writeRuleOptions(classic, exchange);
    // The first two bytes belong to the exchange and stay as they were. The 16-bit values go low
    // byte first, the garbage kind -1 becomes 0xFF, and the flag is stored as bit 2 of byte 5.
    // Writing does not limit anything: 0x1234 goes out although reading would lower it to 990.
    const uint8_t classicBytes[12] = {17, 2, 3, 5, 0xFF, 4, 4, 2, 0x34, 0x12, 0xA0, 0x00};
    EXPECT_EQ(std::memcmp(exchange.bytes, classicBytes, 12), 0);

    BlazeRuleOptions blaze = {2, 300, 0xFFFF, 1, 75, 3, 2, 1, 1, 1};
    writeRuleOptions(blaze, exchange);
    // The same buffer is used again, so the zeros in bytes 5 and 10 show that the classic values 4
    // and 0xA0 are overwritten and not left behind.
    const uint8_t blazeBytes[12] = {17, 2, 2, 1, 75, 0, 0x2C, 0x01, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::memcmp(exchange.bytes, blazeBytes, 12), 0);

    // What the exchange does not carry stays as it was on the receiving side.
    BlazeRuleOptions received = {};
    resetRuleOptions(received);
    // Games to win has no place in the Blaze bytes; 7 is a marker that reading must not touch.
    received.gamesToWin = 7;
    readRuleOptions(exchange, received);
    EXPECT_EQ(received.minAttackChain, 2);
    EXPECT_EQ(received.blazeGaugeGain, 1);
    EXPECT_EQ(received.blazePowerPercent, 75);
    EXPECT_EQ(received.targetPoints, 300);
    EXPECT_EQ(received.marginTime, 0xFFFF);
    EXPECT_EQ(received.gamesToWin, 7);
    EXPECT_EQ(received.initialised, 1);
}

TEST(RuleOptions, ReceivedClassicOptionsAreBroughtIntoRange)
{
    struct Case {
        const char* name;
        uint8_t bytes[12];
        uint8_t minAttackChain, eraseCount;
        int32_t garbageKind;
        uint8_t flag100, games, sets;
        uint16_t target, margin;
    };
    // Reading holds the chain to 1 to 20, games and sets to 1 to 100, the target to 10 to 990 and
    // the margin to at most 256. An erase count of 0 or 1 goes to the default 4, while 40 is
    // lowered to 6. Unknown garbage kinds become 6. A margin with its top bit set, such as 0x8000,
    // counts as off and becomes 0xFFFF. In the bytes 0x88, 0x13 is 0x1388, or 5000.
    const Case cases[] = {
        {"plain", {17, 1, 2, 4, 6, 4, 3, 2, 70, 0, 96, 0}, 2, 4, 6, 1, 3, 2, 70, 96},
        {"hard garbage kept", {17, 1, 1, 5, 7, 0, 1, 1, 100, 0, 0, 0}, 1, 5, 7, 0, 1, 1, 100, 0},
        {"erase count 1 falls back", {17, 1, 1, 1, 6, 0, 1, 1, 70, 0, 96, 0}, 1, 4, 6, 0, 1, 1, 70, 96},
        {"erase count 0 falls back", {17, 1, 1, 0, 6, 0, 1, 1, 70, 0, 96, 0}, 1, 4, 6, 0, 1, 1, 70, 96},
        {"erase count above range", {17, 1, 1, 40, 6, 0, 1, 1, 70, 0, 96, 0}, 1, 6, 6, 0, 1, 1, 70, 96},
        {"garbage kind -1 unknown", {17, 1, 1, 4, 0xFF, 0, 1, 1, 70, 0, 96, 0}, 1, 4, 6, 0, 1, 1, 70, 96},
        {"garbage kind 3 unknown", {17, 1, 1, 4, 3, 0, 1, 1, 70, 0, 96, 0}, 1, 4, 6, 0, 1, 1, 70, 96},
        {"byte 5 without bit 2", {17, 1, 1, 4, 6, 3, 1, 1, 70, 0, 96, 0}, 1, 4, 6, 0, 1, 1, 70, 96},
        {"target 0 raised", {17, 1, 1, 4, 6, 0, 1, 1, 0, 0, 96, 0}, 1, 4, 6, 0, 1, 1, 10, 96},
        {"target 5000 lowered", {17, 1, 1, 4, 6, 0, 1, 1, 0x88, 0x13, 96, 0}, 1, 4, 6, 0, 1, 1, 990, 96},
        {"margin off kept", {17, 1, 1, 4, 6, 0, 1, 1, 70, 0, 0xFF, 0xFF}, 1, 4, 6, 0, 1, 1, 70, 0xFFFF},
        {"margin negative is off", {17, 1, 1, 4, 6, 0, 1, 1, 70, 0, 0x00, 0x80}, 1, 4, 6, 0, 1, 1, 70, 0xFFFF},
        {"margin 300 lowered", {17, 1, 1, 4, 6, 0, 1, 1, 70, 0, 0x2C, 0x01}, 1, 4, 6, 0, 1, 1, 70, 256},
        {"chain 0 and 50", {17, 1, 0, 4, 6, 0, 0, 200, 70, 0, 96, 0}, 1, 4, 6, 0, 1, 100, 70, 96},
        {"chain 50", {17, 1, 50, 4, 6, 0, 1, 1, 70, 0, 96, 0}, 20, 4, 6, 0, 1, 1, 70, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleOptionsExchange exchange;
        std::memcpy(exchange.bytes, c.bytes, 12);
        ClassicRuleOptions options = {};
        resetRuleOptions(options);
        // This option is not carried by the exchange either, so the 3 must survive each read.
        options.option15 = 3;
        readRuleOptions(exchange, options);
        EXPECT_EQ(options.minAttackChain, c.minAttackChain);
        EXPECT_EQ(options.eraseCount, c.eraseCount);
        EXPECT_EQ(options.garbageKind, c.garbageKind);
        EXPECT_EQ(options.flag100Option, c.flag100);
        EXPECT_EQ(options.gamesToWin, c.games);
        EXPECT_EQ(options.setsToWin, c.sets);
        EXPECT_EQ(options.targetPoints, c.target);
        EXPECT_EQ(options.marginTime, c.margin);
        EXPECT_EQ(options.option15, 3);
    }
}

TEST(RuleOptions, ReceivedBlazeOptionsAreBroughtIntoRange)
{
    struct Case { uint8_t gain, power; uint16_t target; uint8_t expectGain, expectPower; uint16_t expectTarget; };
    // The second and third rows sit on the upper limits, gain 2, power 200 and target 990, or next
    // to them; the last row goes beyond all three.
    const Case cases[] = {
        {0, 0, 10, 0, 0, 10},
        {1, 199, 990, 1, 199, 990},
        {2, 200, 9, 2, 200, 10},
        {9, 255, 1000, 2, 200, 990},
    };
    for (const Case& c : cases) {
        // The target is split low byte first, so 990, or 0x3DE, travels as 0xDE, 0x03.
        RuleOptionsExchange exchange = {{17, 0, 1, c.gain, c.power, 0,
                                         static_cast<uint8_t>(c.target & 0xFF), static_cast<uint8_t>(c.target >> 8),
                                         192, 0, 0, 0}};
        BlazeRuleOptions options = {};
        resetRuleOptions(options);
        readRuleOptions(exchange, options);
        EXPECT_EQ(options.blazeGaugeGain, c.expectGain);
        EXPECT_EQ(options.blazePowerPercent, c.expectPower);
        EXPECT_EQ(options.targetPoints, c.expectTarget);
        EXPECT_EQ(options.marginTime, 192);
    }
}

using GameModeTest = MatchFixture;

TEST_F(GameModeTest, FillRuleRecordFromDefaultsOrOptions)
{
    auto* mode = new Nubi2Mode(scene);
    classicRuleOptions.eraseCount = 3;
    classicRuleOptions.targetPoints = 500;
    RuleRecord record = {};
    // The pattern makes a field that fillRuleRecord forgets visible, since it would stay 0xAB and
    // not become 0.
    std::memset(&record, 0xAB, sizeof record);
    // With false the mode ignores the edited options and also resets them, so the target is 70 and
    // not 500.
    mode->fillRuleRecord(record, false);
    EXPECT_EQ(record.targetPoints, 70);
    EXPECT_EQ(classicRuleOptions.eraseCount, 4);  // the options went back to their defaults
    EXPECT_EQ(record.flag28, 0);

    classicRuleOptions.eraseCount = 3;
    classicRuleOptions.minAttackChain = 2;
    classicRuleOptions.targetPoints = 500;
    classicRuleOptions.marginTime = 0xFFFF;
    classicRuleOptions.flag100Option = 1;
    mode->fillRuleRecord(record, true);
    EXPECT_EQ(record.eraseCount, 3);
    EXPECT_EQ(record.minAttackChain, 2);
    EXPECT_EQ(record.targetPoints, 500);
    EXPECT_EQ(record.marginTime, -1);
    // The option adds bit 0x100 to the default flags, giving 0x1039D. The margin 0xFFFF reads as
    // -1 in the signed field of the record.
    EXPECT_EQ(record.flags, 0x1029Du | 0x100);
    resetRuleOptions(classicRuleOptions);

    auto* blaze = new BlazeMode(scene);
    blazeRuleOptions.targetPoints = 240;
    blazeRuleOptions.flag100Option = 0;
    // The record still holds the classic values, erase count 3 and the 0x100 bit among them, so
    // the Blaze fill has to replace the whole of it.
    blaze->fillRuleRecord(record, true);
    EXPECT_EQ(record.eraseCount, 4);
    EXPECT_EQ(record.targetPoints, 240);
    EXPECT_EQ(record.flags, 0x29C93u);
    resetRuleOptions(blazeRuleOptions);
}

TEST_F(GameModeTest, ModeExchangesItsOptions)
{
    auto* mode = new BlazeMode(scene);
    // Every value lies within range, chain 3, gain 2, power 150, target 60 and margin 64, so
    // reading changes nothing and the bytes can come back identical.
    RuleOptionsExchange exchange = {{17, 1, 3, 2, 150, 0, 60, 0, 64, 0, 0, 0}};
    EXPECT_TRUE(mode->setRuleOptions(exchange));
    EXPECT_EQ(blazeRuleOptions.minAttackChain, 3);
    EXPECT_EQ(blazeRuleOptions.targetPoints, 60);
    RuleOptionsExchange out = {};
    EXPECT_TRUE(mode->getRuleOptions(out));
    // The comparison starts at byte 2, because out began as zeros and writing leaves its first two
    // bytes alone.
    EXPECT_EQ(std::memcmp(out.bytes + 2, exchange.bytes + 2, 10), 0);
    resetRuleOptions(blazeRuleOptions);
}

TEST_F(GameModeTest, ConstructionRegistersBuffersAndWinCounts)
{
    Nubi::CutIn::Null cutIn;
    // The display and the scene kind have to be set before the mode is built: the constructor
    // writes modeWord and decides there on the second colour buffer and the win counts.
    manager->setCutInDisplay(&cutIn);
    manager->setSceneKind(SceneKind::Endless);
    classicRuleOptions.gamesToWin = 3;
    classicRuleOptions.setsToWin = 2;
    auto* mode = new Nubi2Mode(scene);
    EXPECT_EQ(currentMode(), mode);
    EXPECT_EQ(cutIn.modeWord, 1u);
    ASSERT_NE(manager->getColourBuffer(0), nullptr);
    ASSERT_NE(manager->getColourBuffer(1), nullptr);  // scene kind 2 has a second buffer
    EXPECT_NE(dynamic_cast<Nubi::ColorBuf::Classic*>(manager->getColourBuffer(0)), nullptr);
    // Scene kind 2 takes neither count.
    EXPECT_EQ(manager->getGamesPerSet(), 1);
    EXPECT_EQ(manager->getSetsToWin(), 1);
    // The mode is a task, so it is not deleted directly: kill requests the end, and the update and
    // the delete pass carry it out. Only then are the current mode and the colour buffer checked
    // for being unregistered.
    TaskBase::kill(mode);
    taskManagerUpdate();
    taskDeleteDead();
    EXPECT_EQ(currentMode(), nullptr);
    EXPECT_EQ(manager->getColourBuffer(0), nullptr);

    manager->setSceneKind(SceneKind::AttractDemo);
    auto* blaze = new BlazeMode(scene);
    EXPECT_EQ(manager->getColourBuffer(1), nullptr);
    EXPECT_EQ(dynamic_cast<Nubi::ColorBuf::Classic*>(manager->getColourBuffer(0)), nullptr);
    EXPECT_EQ(manager->getGamesPerSet(), 2);  // Blaze default; scene kind 3 takes games only
    EXPECT_EQ(manager->getSetsToWin(), 1);
    (void)blaze;

    manager->setSceneKind(SceneKind::Single);
    manager->setMatchKind(MatchKind::Ordinary);
    // An ordinary match in the single scene takes both counts from the options set at the top of
    // the test, 3 games and 2 sets.
    new Nubi2Mode(scene);
    EXPECT_EQ(manager->getGamesPerSet(), 3);
    EXPECT_EQ(manager->getSetsToWin(), 2);
    resetRuleOptions(classicRuleOptions);
}

} // namespace rule_tables_test
