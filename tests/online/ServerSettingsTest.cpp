// Keyed reads of the game server's decimal-string values, the server game settings with their
// ranges, the rank table, the rule-condition record and the matching condition key.

#include "online/GameSettings.h"
#include "online/JsonAccess.h"
#include "online/KestoManager.h"
#include "online/MatchConditionKey.h"
#include "online/RankTable.h"
#include "rules/RuleOptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace server_settings_test {

namespace {

// An object of one member "v" with the given JSON value text.
picojson::value oneValue(const std::string& valueText)
{
    picojson::value root;
    // The value text goes into the JSON as it stands, so a caller that wants a string must pass
    // the inner quotes too. The check is not fatal: a text that does not parse fails the test
    // under its own name and the helper still returns.
    EXPECT_TRUE(jsonParseObject("{\"v\":" + valueText + "}", root)) << valueText;
    return root;
}

// A settings answer of the given "free_buckets" members (JSON text without braces).
std::string settingsAnswer(const std::string& members) { return "{\"free_buckets\":{" + members + "}}"; }

} // namespace

// [SECTION] Keyed reads

TEST(JsonAccessRead, DecimalStringsIntoEachWidth)
{
    // A value is taken as an unsigned 32-bit number first and then cut to the width of the
    // destination. So "-1" wraps to 4294967295 and stays that in 64 bits, while "300" leaves 300 -
    // 256 = 44 in 8 bits. Leading white space and a plus sign are skipped and the digits end at
    // the first other character; without a digit the read fails. The zeros in the failing rows are
    // the starting values, left untouched.
    const struct {
        const char* value;
        bool present;
        bool failed;
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        uint64_t u64;
    } cases[] = {
        {"\"12\"", true, false, 12, 12, 12, 12},
        {"\"4294967295\"", true, false, 255, 65535, 4294967295u, 4294967295u},
        {"\"4294967296\"", false, true, 0, 0, 0, 0},           // out of range even in 64 bits
        {"\"99999999999999999999\"", false, true, 0, 0, 0, 0}, // would overflow 64 bits too
        {"\"-1\"", true, false, 255, 65535, 4294967295u, 4294967295u},
        {"\"+7\"", true, false, 7, 7, 7, 7},
        {"\" 42ab\"", true, false, 42, 42, 42, 42},
        {"\"\\t\\n 300\"", true, false, 44, 300, 300, 300},
        {"\"ab\"", false, true, 0, 0, 0, 0},
        {"\"\"", false, true, 0, 0, 0, 0},
        {"\"-\"", false, true, 0, 0, 0, 0},
        {"\"--1\"", false, true, 0, 0, 0, 0},
        {"12", false, true, 0, 0, 0, 0},  // a number, not a string: a type error
        {"null", false, true, 0, 0, 0, 0},
        {"[\"1\"]", false, true, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const picojson::value root = oneValue(c.value);
        uint8_t u8 = 0;
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        uint64_t u64 = 0;
        // Each width gets a reader of its own, because the failed flag belongs to the reader: with
        // a shared one, a failure in the first read would also decide the three after it.
        JsonObjectReader r8(root), r16(root), r32(root), r64(root);
        EXPECT_EQ(jsonReadUnsigned(r8, "v", u8), c.present) << c.value;
        EXPECT_EQ(jsonReadUnsigned(r16, "v", u16), c.present) << c.value;
        EXPECT_EQ(jsonReadUnsigned(r32, "v", u32), c.present) << c.value;
        EXPECT_EQ(jsonReadUnsigned(r64, "v", u64), c.present) << c.value;
        EXPECT_EQ(r8.failed, c.failed) << c.value;
        EXPECT_EQ(r64.failed, c.failed) << c.value;
        EXPECT_EQ(u8, c.u8) << c.value;
        EXPECT_EQ(u16, c.u16) << c.value;
        EXPECT_EQ(u32, c.u32) << c.value;
        EXPECT_EQ(u64, c.u64) << c.value;
    }
}

TEST(JsonAccessRead, AnAbsentKeyLeavesTheDestinationAndTheReaderFailsForGood)
{
    const picojson::value root = oneValue("\"5\"");
    JsonObjectReader reader(root);
    // The start value 777 fits 16 bits and appears in none of the documents, so any write to the
    // destination shows. An absent key only returns false; the reader stays usable, which is what
    // lets optional keys be skipped.
    uint16_t value = 777;
    EXPECT_FALSE(jsonReadUnsigned(reader, "w", value));
    EXPECT_EQ(value, 777);
    EXPECT_FALSE(reader.failed);

    const picojson::value bad = oneValue("5");
    // Here the key exists but holds a number instead of a decimal string. That is an error of the
    // document, so the reader is marked failed, unlike for the absent key above, and the
    // destination still keeps 777.
    JsonObjectReader failing(bad);
    EXPECT_FALSE(jsonReadUnsigned(failing, "v", value));
    EXPECT_TRUE(failing.failed);
    EXPECT_EQ(value, 777);

    // A reader of something that is not an object reads nothing.
    JsonObjectReader notObject(picojson::value(1.0));
    EXPECT_TRUE(notObject.failed);
    EXPECT_FALSE(jsonReadUnsigned(notObject, "v", value));
}

TEST(JsonAccessRead, SavedataKeysAreTheTwentyEightInIndexOrder)
{
    // The read functions and the keys request both rely on the position of a key in this table, so
    // spot checks at its start, inside it and at its end catch a key inserted or moved without its
    // index constant.
    EXPECT_STREQ(kSavedataKeys[0], "lastplaytime");
    EXPECT_STREQ(kSavedataKeys[5], "nubi_skin");
    EXPECT_STREQ(kSavedataKeys[11], "winrate_nubi2");
    EXPECT_STREQ(kSavedataKeys[14], "rating_blaze");
    EXPECT_STREQ(kSavedataKeys[22], "game_mode");
    EXPECT_STREQ(kSavedataKeys[27], "lastkardbonustime");

    picojson::value root;
    ASSERT_TRUE(jsonParseObject("{\"iconbg\":\"29\",\"lastkardbonustime\":\"1551517507\"}", root));
    JsonObjectReader reader(root);
    uint8_t bg = 0;
    uint64_t bonus = 0;
    EXPECT_TRUE(savedataReadUnsigned(reader, kSaveIconBg, bg));
    EXPECT_TRUE(savedataReadUnsigned(reader, kSaveLastCardBonusTime, bonus));
    EXPECT_EQ(bg, 29);
    EXPECT_EQ(bonus, 1551517507u);
    // Index 28 is one past the last key. It marks the reader as failed, where a valid index whose
    // key is absent from the document would only return false.
    EXPECT_FALSE(savedataReadUnsigned(reader, 28, bg)) << "no key 28";
    EXPECT_TRUE(reader.failed);
}

TEST(JsonAccessRead, ParsingAcceptsOnlyOneObject)
{
    picojson::value root;
    // White space around the object is accepted, any other trailing text is not, and neither is
    // another JSON type at the top level. The last row holds one half of a surrogate pair, which
    // names no character on its own. The same root serves all rows, so only the returned flag is
    // compared.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"{}", true},
        {" {\"a\":1} \n", true},
        {"{\"a\":1} x", false},
        {"[1]", false},
        {"\"text\"", false},
        {"", false},
        {"{\"a\":", false},
        {"{\"a\":1e999}", false},  // beyond a double: picojson throws, the reader must not
        {"{\"a\":\"\\ud800\"}", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonParseObject(c.text, root), c.ok) << c.text;
}

// [SECTION] Server game settings

TEST(ServerGameSettings, DefaultsOfTheBuiltInCopyAndWithoutAManager)
{
    const GameSettings& s = builtInGameSettings;
    // The built-in copy holds usable values yet is not marked valid: the flag tells whether
    // settings came from the server, not whether the fields can be used.
    EXPECT_EQ(s.valid, 0);
    EXPECT_EQ(s.dayStartHour, 7u);
    EXPECT_EQ(s.closeMinutesDisplay, 60);
    EXPECT_EQ(s.closeMinutesPlay, 40);
    EXPECT_EQ(s.dailyBonusEnabled, 0);
    EXPECT_EQ(s.otherLocationWinStreakMax, 3);
    EXPECT_EQ(s.penalty.pointsPerDisconnect, 1);
    EXPECT_EQ(s.penalty.threshold, 1);
    EXPECT_EQ(s.penalty.ratingStep, 32);
    EXPECT_EQ(s.penalty.ratingFloor, 1000);
    EXPECT_EQ(s.rules.classicTargetPoints, 70);
    EXPECT_EQ(s.rules.classicMarginTime, 96);
    EXPECT_EQ(s.rules.blazeTargetPoints, 120);
    EXPECT_EQ(s.rules.blazeMarginTime, 192);
    EXPECT_EQ(s.rules.classicWinsNeeded, 2);
    EXPECT_EQ(s.rules.blazeRevise, 100);
    for (const WideningStep& step : s.widening) {
        EXPECT_EQ(step.rateDiff, 0);
        EXPECT_EQ(step.blackMax, 0);
    }
    EXPECT_EQ(s.wideningInterval, 30u);
    EXPECT_EQ(s.rateDiffRematch, 65535);
    EXPECT_EQ(s.platformAccounting, 1);

    // Fatal on purpose: the lines below overwrite the global pointer, and the built-in settings
    // are returned only while it is null. The comparison of addresses then shows that a reference
    // to the built-in object itself comes back, not a copy.
    ASSERT_EQ(kestoManager, nullptr);
    EXPECT_EQ(&currentGameSettings(), &builtInGameSettings);
    KestoManager manager;
    kestoManager = &manager;
    manager.settings.closeMinutesPlay = 5;
    EXPECT_EQ(currentGameSettings().closeMinutesPlay, 5);
    // The manager is a local object, so the global pointer must be cleared before the scope ends.
    // Otherwise later tests would read settings through a dangling pointer.
    kestoManager = nullptr;
}

TEST(ServerGameSettings, RangesOfTheRuleValuesAndTruncation)
{
    // Out-of-range values are clamped, not refused, and the cut to the field's width comes first:
    // 300 becomes 44 in 8 bits and passes the limit of 200, while 250 fits 8 bits and is clamped
    // to 200. In the same way 70000 - 65536 gives 4464. The classic margin is seen as a signed
    // 16-bit number: 32768 is negative there and ends as -1, the off value, and 300 ends at the
    // upper limit 256.
    const struct {
        const char* member;
        int (*field)(const GameSettings&);
        int expected;
    } cases[] = {
        {"\"rule_nubi2_margin_time\":\"65535\"", [](const GameSettings& s) { return int(int16_t(s.rules.classicMarginTime)); }, -1},
        {"\"rule_nubi2_margin_time\":\"32768\"", [](const GameSettings& s) { return int(int16_t(s.rules.classicMarginTime)); }, -1},
        {"\"rule_nubi2_margin_time\":\"300\"", [](const GameSettings& s) { return int(s.rules.classicMarginTime); }, 256},
        {"\"rule_blaze_margin_time\":\"255\"", [](const GameSettings& s) { return int(s.rules.blazeMarginTime); }, 255},
        {"\"rule_blaze_margin_time\":\"256\"", [](const GameSettings& s) { return int(s.rules.blazeMarginTime); }, 256},
        {"\"rule_blaze_revice\":\"250\"", [](const GameSettings& s) { return int(s.rules.blazeRevise); }, 200},
        {"\"rule_blaze_revice\":\"199\"", [](const GameSettings& s) { return int(s.rules.blazeRevise); }, 199},
        {"\"rule_blaze_revice\":\"0\"", [](const GameSettings& s) { return int(s.rules.blazeRevise); }, 0},
        {"\"rule_blaze_revice\":\"300\"", [](const GameSettings& s) { return int(s.rules.blazeRevise); }, 44},  // 8 bits first
        {"\"rule_blaze_ojama_rate\":\"5\"", [](const GameSettings& s) { return int(s.rules.blazeTargetPoints); }, 10},
        {"\"rule_nubi2_ojama_rate\":\"11\"", [](const GameSettings& s) { return int(s.rules.classicTargetPoints); }, 11},
        {"\"rule_nubi2_ojama_rate\":\"1000\"", [](const GameSettings& s) { return int(s.rules.classicTargetPoints); }, 990},
        {"\"rule_nubi2_num_win\":\"0\"", [](const GameSettings& s) { return int(s.rules.classicWinsNeeded); }, 1},
        {"\"rule_blaze_num_win\":\"100\"", [](const GameSettings& s) { return int(s.rules.blazeWinsNeeded); }, 100},
        {"\"rule_blaze_num_win\":\"150\"", [](const GameSettings& s) { return int(s.rules.blazeWinsNeeded); }, 100},
        {"\"rule_blaze_gauge_count_add\":\"5\"", [](const GameSettings& s) { return int(s.rules.blazeGaugeCountAdd); }, 2},
        {"\"rule_blaze_gauge_count_add\":\"0\"", [](const GameSettings& s) { return int(s.rules.blazeGaugeCountAdd); }, 0},
        {"\"rule_nubi2_quick_drop\":\"7\"", [](const GameSettings& s) { return int(s.rules.classicQuickDrop); }, 1},
        {"\"rule_blaze_quick_drop\":\"0\"", [](const GameSettings& s) { return int(s.rules.blazeQuickDrop); }, 0},
        {"\"penalty_rate_dec\":\"70000\"", [](const GameSettings& s) { return int(s.penalty.ratingStep); }, 4464},
        {"\"penalty_add_cnt\":\"257\"", [](const GameSettings& s) { return int(s.penalty.pointsPerDisconnect); }, 1},
        {"\"misc_enable_daily_bonus\":\"4294967295\"", [](const GameSettings& s) { return int(s.dailyBonusEnabled); }, 1},
        {"\"misc_enable_veyra_accounting\":\"0\"", [](const GameSettings& s) { return int(s.platformAccounting); }, 0},
        {"\"misc_hour_of_daystart\":\"5\"", [](const GameSettings& s) { return int(s.dayStartHour); }, 5},
        {"\"matching_rate_diff_rematch\":\"300\"", [](const GameSettings& s) { return int(s.rateDiffRematch); }, 300},
    };
    for (const auto& c : cases) {
        // A new object for each row, so a field can only hold its default or what this row's
        // single member put there.
        GameSettings settings;
        EXPECT_TRUE(readGameSettings(settingsAnswer(c.member), settings)) << c.member;
        EXPECT_EQ(c.field(settings), c.expected) << c.member;
        EXPECT_EQ(settings.valid, 0) << "the reader leaves `valid` to the manager";
    }
}

TEST(ServerGameSettings, WideningStepsCarryTheStepBefore)
{
    GameSettings settings;
    ASSERT_TRUE(readGameSettings(settingsAnswer("\"misc_close_minutes_play\":\"30\","
                                                "\"matching_range_rate_diff_0\":\"50\","
                                                "\"matching_range_rate_diff_3\":\"200\","
                                                "\"matching_range_black_max_1\":\"2\""),
                                 settings));
    // A step without a key takes the value of the step before it. The keys for steps 0 and 3
    // therefore give 50, 50, 50 and then 200 to the end. For the black maximum only step 1 is
    // given: step 0 has nothing before it and keeps its default 0, and steps 2 to 8 repeat the 2.
    const uint16_t rateDiff[9] = {50, 50, 50, 200, 200, 200, 200, 200, 200};
    const uint16_t blackMax[9] = {0, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(settings.widening[i].rateDiff, rateDiff[i]) << i;
        EXPECT_EQ(settings.widening[i].blackMax, blackMax[i]) << i;
    }
    EXPECT_EQ(settings.closeMinutesPlay, 30);
}

TEST(ServerGameSettings, WideningIntervalInFramesDoesNotWrap)
{
    GameSettings settings;
    EXPECT_EQ(wideningIntervalFrames(settings), 1800u);
    ASSERT_TRUE(readGameSettings(settingsAnswer("\"matching_range_interval\":\"4294967295\""), settings));
    // The interval is multiplied by 60, so the default 30 gives 1800. For the largest 32-bit
    // interval the product needs 64 bits; in 32 bits it would wrap to 4294967236.
    EXPECT_EQ(wideningIntervalFrames(settings), 257698037700ull);
}

TEST(ServerGameSettings, RefusedAnswersChangeNothing)
{
    // Several rows put a good member before the bad one, so a reader that stored values as it went
    // would be caught. The first row is well formed, but a black maximum of 3 refuses the whole
    // answer, unlike the rule values, which are clamped. An empty bucket object counts as refused
    // too.
    const char* refused[] = {
        "{\"free_buckets\":{\"matching_range_rate_diff_0\":\"50\",\"matching_range_black_max_0\":\"3\"}}",
        "{\"free_buckets\":{}}",
        "{\"free_buckets\":{\"rule_nubi2_num_win\":12}}",                          // a number, not a string
        "{\"free_buckets\":{\"misc_close_minutes_play\":\"5\",\"penalty_add_cnt\":\"x\"}}",
        "{\"free_buckets\":{\"misc_close_minutes_play\":\"4294967296\"}}",
        "{\"free_buckets\":{\"misc_close_minutes_play\":\"5\",\"matching_range_rate_diff_2\":[]}}",
        "{\"free_buckets\":[]}",
        "{\"other\":{}}",
        "[]",
        "not json",
        "{\"free_buckets\":{\"misc_close_minutes_play\":\"5\"}",  // cut short
    };
    for (const char* answer : refused) {
        GameSettings settings;
        // Both start values differ from the defaults (40 and 0) and from what the answers carry,
        // so neither a reset to defaults nor a partial store can pass unnoticed.
        settings.closeMinutesPlay = 12;
        settings.widening[0].rateDiff = 9;
        EXPECT_FALSE(readGameSettings(answer, settings)) << answer;
        EXPECT_EQ(settings.closeMinutesPlay, 12) << answer;
        EXPECT_EQ(settings.widening[0].rateDiff, 9) << answer;
    }
}

TEST(ServerGameSettings, AbsentKeysKeepTheirFields)
{
    GameSettings settings;
    // These differ from the defaults 1000 and 100: the reader must work on top of the object it is
    // given, not start from a new one. The unknown key holds a number, which would refuse the
    // answer under a known key but is ignored here.
    settings.penalty.ratingFloor = 1234;
    settings.rules.blazeRevise = 150;
    ASSERT_TRUE(readGameSettings(settingsAnswer("\"penalty_rate_dec\":\"40\",\"unknown\":5"), settings));
    EXPECT_EQ(settings.penalty.ratingStep, 40);
    EXPECT_EQ(settings.penalty.ratingFloor, 1234);
    EXPECT_EQ(settings.rules.blazeRevise, 150);
}

// [SECTION] Rank table

TEST(RankTable, RatingsMapToRanks)
{
    // The rows sit on both sides of the places where the step size changes. A threshold belongs to
    // the rank it starts: 2039 is still rank 11 and 2040 is rank 12. Ratings that no interval
    // holds, negative ones included, give rank 1.
    const struct {
        int rating;
        int rank;
    } cases[] = {
        {0, 1},     {199, 1},   {200, 2},   {1201, 7},  {1999, 10}, {2000, 11}, {2039, 11},
        {2040, 12}, {2599, 25}, {2600, 26}, {2629, 26}, {2630, 27}, {3199, 45}, {3200, 46},
        {3224, 46}, {3225, 47}, {3400, 54}, {3419, 54}, {3420, 55}, {3499, 58}, {3500, 59},
        {50000, 59}, {65534, 59},
        {65535, 1},  // the last threshold starts no rank: the search finds none
        {-5, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ratingToRank(c.rating), c.rank) << c.rating;
}

TEST(RankTable, EveryRatingAgreesWithTheThresholdsAsWritten)
{
    // The thresholds as their rule states them: 200 apart up to 2000, then 40 apart up to
    // 2600, 30 up to 3200, 25 up to 3400, 20 up to 3500, and 65535.
    int thresholds[60];
    int n = 0;
    for (int t = 0; t <= 2000; t += 200) thresholds[n++] = t;
    // Each loop starts one step past the end of the loop before, so the shared borders 2000, 2600,
    // 3200 and 3400 are entered once. The counts are 11, 15, 20, 8 and 5, and with the last value
    // that makes 60.
    for (int t = 2040; t <= 2600; t += 40) thresholds[n++] = t;
    for (int t = 2630; t <= 3200; t += 30) thresholds[n++] = t;
    for (int t = 3225; t <= 3400; t += 25) thresholds[n++] = t;
    for (int t = 3420; t <= 3500; t += 20) thresholds[n++] = t;
    thresholds[n++] = 65535;
    ASSERT_EQ(n, 60);
    // Every rating up to past the last step, then every 97th.
    for (int rating = 0; rating < 65535; rating += rating < 4000 ? 1 : 97) {
        int rank = 1;
        // The thresholds rise, so at most one interval matches a rating. The loop stops at 59
        // because it reads the entry after i; 60 thresholds bound 59 ranks.
        for (int i = 0; i < 59; ++i)
            if (thresholds[i] <= rating && rating < thresholds[i + 1]) rank = i + 1;
        ASSERT_EQ(ratingToRank(rating), rank) << rating;
    }
}

// [SECTION] Rule-condition record

TEST(RuleConditionRecordFill, PacksTheBlazeOptions)
{
    // The options are a global that other tests may read. The checks below are not fatal, so the
    // line that restores them is reached even when a comparison fails.
    const BlazeRuleOptions saved = blazeRuleOptions;
    blazeRuleOptions = {3, 0x1234, 0xFFFF, 2, 150, 5, 6, 0, 1, 1};
    RuleConditionRecord record;
    // The fill pattern exposes bytes the packing leaves out: bytes 3 to 17 must be written as
    // zeros, not merely be skipped.
    std::memset(record.bytes, 0xAA, sizeof record.bytes);
    EXPECT_FALSE(fillMatchRuleRecord(record, true, 4));
    // Byte 0 is the blaze flag and byte 1 the number passed in. The 16-bit options close the
    // record, low byte first and in reverse order: 0xFFFF at bytes 26 and 27, then 0x1234 as 0x34,
    // 0x12.
    const uint8_t expected[30] = {1, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 0, 3, 2, 150, 5, 6, 0, 0xFF, 0xFF, 0x34, 0x12};
    EXPECT_EQ(std::memcmp(record.bytes, expected, 30), 0);
    blazeRuleOptions = saved;
}

TEST(RuleConditionRecordFill, PacksTheClassicOptions)
{
    const ClassicRuleOptions saved = classicRuleOptions;
    classicRuleOptions = {5, 2, 0x0102, 0x0304, kGarbageKindHard, 7, 8, 1, 0, 1};
    RuleConditionRecord record;
    std::memset(record.bytes, 0xAA, sizeof record.bytes);
    EXPECT_TRUE(fillMatchRuleRecord(record, false, 2));
    // The classic layout differs from the blaze one: the first two options are swapped (2, then
    // 5), the 16-bit values start two bytes earlier, at byte 24, and bytes 28 and 29 stay zero.
    const uint8_t expected[30] = {0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 1, 2, 5, 7, 8, 0x04, 0x03, 0x02, 0x01, 0, 0};
    EXPECT_EQ(std::memcmp(record.bytes, expected, 30), 0);
    classicRuleOptions = saved;
}

// [SECTION] Condition key

TEST(MatchConditionKeyText, KeysOfTheDefaultsAndOfAnOffMargin)
{
    // The key is lower-case hex in fixed columns. For the classic rule, 046 is the 70 target
    // points, 060 the margin 96 and 02 the wins needed; the last digit is the final argument. The
    // blaze key starts with 078 for 120 and 0c0 for 192 and has two more columns, 01 and 64, the
    // latter being the revise value 100.
    const OnlineRuleRecord defaults;
    char key[kMatchConditionKeyLength + 1];
    matchConditionKey(key, defaults, false, false);
    EXPECT_STREQ(key, "046060020100");
    matchConditionKey(key, defaults, true, false);
    EXPECT_STREQ(key, "0780c00164020100");
    matchConditionKey(key, defaults, false, true);
    EXPECT_STREQ(key, "046060020101");

    OnlineRuleRecord rules;
    rules.classicQuickDrop = 1;  // not in the classic key
    rules.blazeQuickDrop = 1;    // in both
    matchConditionKey(key, rules, false, false);
    EXPECT_STREQ(key, "046060020110");

    OnlineRuleRecord off;
    // An off margin is sign-extended before it is printed, so it takes eight digits instead of
    // three and makes the key five characters longer.
    off.classicMarginTime = 0xFFFF;
    off.blazeMarginTime = 0xFFFF;
    matchConditionKey(key, off, false, false);
    EXPECT_STREQ(key, "046ffffffff020100");  // 17 characters: fits
    // Filling the whole buffer, its last byte included, removes the terminator of the earlier key,
    // so the cut key must bring its own.
    std::memset(key, 'x', sizeof key);
    matchConditionKey(key, off, true, true);
    // 078 ffffffff 01 64 02 01 0 1 is 21 characters: the last two are cut.
    EXPECT_STREQ(key, "078ffffffff01640201");
    EXPECT_EQ(std::strlen(key), kMatchConditionKeyLength);
}

} // namespace server_settings_test
