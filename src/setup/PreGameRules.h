#pragma once

#include <cstdint>

struct BlazeRuleOptions;
struct ClassicRuleOptions;

// The rule settings of the pre-game screen: a table of ten rows per rule mode (rows 0-4 the
// main page's items, 5-9 the game settings page's), how a value steps, and the reading,
// writing and resetting of the rule families' options through the ten values.

struct RuleSettingRow {
    static constexpr uint8_t kMayBeOff = 0x02;      // the value may be -1 (off)
    static constexpr uint8_t kMayBeSpecial = 0x04;  // the value may be -2

    int32_t id;  // -1: no setting
    int16_t minimum;
    int16_t maximum;
    int16_t step;
    uint8_t flags;
};

namespace PreGameRules {

constexpr int kModes = 4;  // 0 classic, 1 Blaze, 2 classic single play, 3 Blaze single play
constexpr int kRows = 10;
constexpr int kRosterSetting = 11;
// Setting 3 keeps the rule options' option3 byte, of which no rule makes anything: the
// screen does not offer it (a switch that changes nothing), but reads, writes and resets
// the byte with the rest.
constexpr int kUnusedSetting = 3;

// The row of a mode (null for a mode outside 0-3 or a row outside 0-9).
const RuleSettingRow* row(int ruleMode, int index);
// One step left or right from `value`, wrapping through off (-1) and special (-2) where the
// row allows them.
int16_t stepValue(const RuleSettingRow& row, int16_t value, bool right);

// The options the screen edits, in one place so the functions below can be tested alone.
struct Options {
    ClassicRuleOptions* classic;
    BlazeRuleOptions* blaze;
    uint8_t* rosterFlag;  // null without a roster
};

// values[0-4] main, values[5-9] game. Every value is 0 first; the roster flag (main 4) is read
// only with a roster.
void readValues(int ruleMode, const Options& options, int16_t values[kRows]);
// Only the fields of the mode's rows (the roster flag only with a roster).
void writeValues(int ruleMode, const int16_t values[kRows], const Options& options);
// Family 0 Blaze, 1 classic: the halves' defaults; the bytes every reset forces are set
// either way, and the roster flag is cleared with the main half.
void resetOptions(int family, bool mainHalf, bool gameHalf, const Options& options);
// A value received from a host for a row: a number is brought into the row's range, off is
// kept where the row allows it; anything else (or no row) leaves `own`.
int16_t acceptMirrored(const RuleSettingRow* row, int16_t received, int16_t own);

} // namespace PreGameRules
