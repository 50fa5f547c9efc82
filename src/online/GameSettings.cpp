/*
 * Turns the server's settings answer into a GameSettings record and hands out the record in force.
 * readGameSettings parses the text, opens "free_buckets" and passes one shared reader through the
 * plain, rule and widening helpers, which all fill a working copy. A malformed value stops that
 * reader for good, so one test after the last helper covers them all, and the caller's record
 * changes in a single assignment.
 */
#include "online/GameSettings.h"

#include "online/JsonAccess.h"
#include "online/KestoManager.h"
#include "rules/RuleOptions.h"

#include <cstdio>

const GameSettings builtInGameSettings{};

// The choice is made on each call, so a reference kept across the manager's creation or deletion
// may name the wrong record or a dead one.
const GameSettings& currentGameSettings()
{
    return kestoManager ? kestoManager->settings : builtInGameSettings;
}

namespace {

uint8_t oneIfSet(uint64_t value) { return value != 0 ? 1 : 0; }

// The reads that store the value as it comes, in the order of the settings table.
bool readPlainKeys(JsonObjectReader& buckets, GameSettings& s)
{
    // Each read is joined with |= because a short-circuiting || would skip the remaining keys
    // after the first one found.
    bool taken = false;
    uint32_t closeDisplay = 0, closePlay = 0;
    taken |= jsonReadUnsigned(buckets, "misc_hour_of_daystart", s.dayStartHour);
    // The readers take unsigned destinations only, so the signed minutes pass through a temporary;
    // "-5" arrives as 4294967291 and the cast gives -5.
    if (jsonReadUnsigned(buckets, "misc_close_minutes_display", closeDisplay)) {
        s.closeMinutesDisplay = static_cast<int32_t>(closeDisplay);
        taken = true;
    }
    if (jsonReadUnsigned(buckets, "misc_close_minutes_play", closePlay)) {
        s.closeMinutesPlay = static_cast<int32_t>(closePlay);
        taken = true;
    }
    taken |= jsonReadUnsigned(buckets, "misc_other_location_win_streak_max", s.otherLocationWinStreakMax);
    taken |= jsonReadUnsigned(buckets, "penalty_add_cnt", s.penalty.pointsPerDisconnect);
    taken |= jsonReadUnsigned(buckets, "penalty_discnct_cnt", s.penalty.threshold);
    taken |= jsonReadUnsigned(buckets, "penalty_rate_dec", s.penalty.ratingStep);
    taken |= jsonReadUnsigned(buckets, "penalty_rate_min", s.penalty.ratingFloor);
    taken |= jsonReadUnsigned(buckets, "matching_range_interval", s.wideningInterval);
    taken |= jsonReadUnsigned(buckets, "matching_rate_diff_rematch", s.rateDiffRematch);

    // A wide temporary keeps all 32 bits for the zero test: read into a byte, "256" would become 0
    // and switch the flag off.
    uint64_t flag = 0;
    if (jsonReadUnsigned(buckets, "misc_enable_daily_bonus", flag)) {
        s.dailyBonusEnabled = oneIfSet(flag);
        taken = true;
    }
    if (jsonReadUnsigned(buckets, "misc_enable_veyra_accounting", flag)) {
        s.platformAccounting = oneIfSet(flag);
        taken = true;
    }
    return taken;
}

bool readRuleKeys(JsonObjectReader& buckets, OnlineRuleRecord& r)
{
    // The rule values are brought into the ranges the setup screens allow.
    bool taken = false;
    uint16_t word = 0;
    if (jsonReadUnsigned(buckets, "rule_nubi2_ojama_rate", word)) { r.classicTargetPoints = clampTargetPoints(word); taken = true; }
    if (jsonReadUnsigned(buckets, "rule_blaze_ojama_rate", word)) { r.blazeTargetPoints = clampTargetPoints(word); taken = true; }
    if (jsonReadUnsigned(buckets, "rule_nubi2_margin_time", word)) { r.classicMarginTime = clampMarginTime(word); taken = true; }
    if (jsonReadUnsigned(buckets, "rule_blaze_margin_time", word)) { r.blazeMarginTime = clampMarginTime(word); taken = true; }
    uint8_t byte = 0;
    if (jsonReadUnsigned(buckets, "rule_nubi2_num_win", byte)) { r.classicWinsNeeded = clampWins(byte); taken = true; }
    if (jsonReadUnsigned(buckets, "rule_nubi2_quick_drop", byte)) { r.classicQuickDrop = oneIfSet(byte); taken = true; }
    // 0 and 1 are kept and anything larger becomes 2; the next line caps in the same way at 200,
    // so 230 is stored as 200.
    if (jsonReadUnsigned(buckets, "rule_blaze_gauge_count_add", byte)) { r.blazeGaugeCountAdd = byte <= 1 ? byte : 2; taken = true; }
    if (jsonReadUnsigned(buckets, "rule_blaze_revice", byte)) { r.blazeRevise = byte < 200 ? byte : 200; taken = true; }
    if (jsonReadUnsigned(buckets, "rule_blaze_num_win", byte)) { r.blazeWinsNeeded = clampWins(byte); taken = true; }
    if (jsonReadUnsigned(buckets, "rule_blaze_quick_drop", byte)) { r.blazeQuickDrop = oneIfSet(byte); taken = true; }
    return taken;
}

// A step without its key carries the value of the step before; step 0 without its key is 0.
void readWideningKeys(JsonObjectReader& buckets, WideningStep (&widening)[GameSettings::kWideningSteps])
{
    // The longest key formatted here is 26 characters with its one-digit step, so 40 bytes leave
    // room.
    char key[40];
    for (int i = 0; i < GameSettings::kWideningSteps; ++i) {
        std::snprintf(key, sizeof key, "matching_range_rate_diff_%d", i);
        // Steps must run upward, since each gap copies the step before. With only steps 0 = "100"
        // and 3 = "300" given, steps 0 to 2 hold 100 and steps 3 to 8 hold 300. The earlier
        // contents of the table are not consulted.
        if (!jsonReadUnsigned(buckets, key, widening[i].rateDiff))
            widening[i].rateDiff = i > 0 ? widening[i - 1].rateDiff : 0;
        std::snprintf(key, sizeof key, "matching_range_black_max_%d", i);
        if (!jsonReadUnsigned(buckets, key, widening[i].blackMax))
            widening[i].blackMax = i > 0 ? widening[i - 1].blackMax : 0;
    }
}

} // namespace

bool readGameSettings(const std::string& answer, GameSettings& settings)
{
    picojson::value root;
    if (!jsonParseObject(answer, root))
        return false;
    JsonObjectReader document(root);
    // The reader points into `root`, which therefore has to outlive it.
    JsonObjectReader buckets(jsonRequireObject(document, "free_buckets"));
    if (buckets.failed)
        return false;

    // Filled on a copy, so that an answer refused half-way leaves the caller's record whole.
    GameSettings filled = settings;
    bool taken = readPlainKeys(buckets, filled);
    taken |= readRuleKeys(buckets, filled.rules);
    // Reports nothing back, so an answer holding only widening keys still counts as not taken.
    readWideningKeys(buckets, filled.widening);
    if (buckets.failed || !taken)
        return false;
    // `valid` is copied through unchanged; marking the record as taken is left to the caller.
    settings = filled;
    return true;
}
