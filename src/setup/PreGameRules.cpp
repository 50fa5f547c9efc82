/*
 * Converts the options of two rule families into ten plain numbers that can be stepped and
 * checked, and writes such numbers back as option fields. A constant table gives each mode its
 * rows, and a row's position is also its index in the value array, so the table, readValues() and
 * writeValues() must agree on the order. Values come from readValues(), change through stepValue()
 * or acceptMirrored() under the limits of a row(), and go back through writeValues(). Nothing is
 * kept between calls; the state lives in the structs that Options points to.
 */
#include "setup/PreGameRules.h"

#include "rules/RuleOptions.h"

namespace PreGameRules {

namespace {

constexpr uint8_t kOff = RuleSettingRow::kMayBeOff;
// Filler for a position without a setting. row() still returns it as a non-null pointer, so a
// caller must test for the negative id as well.
constexpr RuleSettingRow kNone = {-1, 0, 0, 0, 0};

// Shared rows of the main page.
constexpr RuleSettingRow kSets = {2, 2, 99, 1, kOff};
constexpr RuleSettingRow kGames = {0, 1, 100, 1, 0};
constexpr RuleSettingRow kQuickDrop = {6, 0, 1, 1, 0};
constexpr RuleSettingRow kOption3 = {3, 0, 1, 1, 0};
constexpr RuleSettingRow kThirdPlace = {kRosterSetting, 0, 1, 1, 0};
// Off needs no reserved byte here: -1 is written through uint16_t as 65535, and the int16_t cast
// in readValues() turns it back into -1.
constexpr RuleSettingRow kMargin = {1, 0, 256, 32, kOff};
constexpr RuleSettingRow kChainBinding = {7, 2, 20, 1, kOff};
constexpr RuleSettingRow kTarget = {8, 10, 990, 10, 0};

constexpr RuleSettingRow kTable[kModes][kRows] = {
    {kSets, kGames, kQuickDrop, kOption3, kThirdPlace, kMargin, kChainBinding, kTarget, {9, 2, 6, 1, 0}, kNone},
    {kSets, kGames, kQuickDrop, kOption3, kThirdPlace, {4, 0, 2, 1, 0}, {5, 10, 200, 10, 0}, kMargin, kChainBinding,
     kTarget},
    {kQuickDrop, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
    {kQuickDrop, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
};

// A byte whose stored 1 means off reads as -1.
int16_t readOffByte(uint8_t stored) { return stored == 1 ? int16_t(-1) : int16_t(stored); }
uint8_t writeOffByte(int16_t value) { return value < 0 ? uint8_t(1) : static_cast<uint8_t>(value); }
int16_t readFlag(uint8_t stored) { return stored != 0 ? 1 : 0; }
// Stricter than readFlag(), which takes any non-zero byte as on: a value such as -1 or 2 is stored
// as 0.
uint8_t writeFlag(int16_t value) { return value == 1 ? 1 : 0; }

} // namespace

const RuleSettingRow* row(int ruleMode, int index)
{
    if (ruleMode < 0 || ruleMode >= kModes || index < 0 || index >= kRows) return nullptr;
    return &kTable[ruleMode][index];
}

// Walks a ring made of the range plus the special values the row allows. With both flags set,
// going left runs minimum, -1, -2, maximum, and going right runs the same way back. Sets to win
// allows only off: left from 2 gives -1, then 99; right from 99 gives -1, then 2.
int16_t stepValue(const RuleSettingRow& r, int16_t v, bool right)
{
    const bool off = (r.flags & RuleSettingRow::kMayBeOff) != 0;
    const bool special = (r.flags & RuleSettingRow::kMayBeSpecial) != 0;
    if (!right) {
        if (v == -1) return special ? int16_t(-2) : r.maximum;
        if (v == -2) return r.maximum;
        const int next = v - r.step;
        if (next >= r.minimum) return static_cast<int16_t>(next);
        return off ? int16_t(-1) : special ? int16_t(-2) : r.maximum;
    }
    if (v == -1) return r.minimum;
    if (v == -2) return off ? int16_t(-1) : r.minimum;
    const int next = v + r.step;
    if (next <= r.maximum) return static_cast<int16_t>(next);
    return off ? int16_t(-1) : special ? int16_t(-2) : r.minimum;
}

// Modes 0 and 2 dereference o.classic and modes 1 and 3 dereference o.blaze without a test, so the
// pointer for the mode must be set. An unknown mode yields zeros apart from the roster flag.
void readValues(int ruleMode, const Options& o, int16_t values[kRows])
{
    for (int n = 0; n < kRows; ++n) values[n] = 0;
    if (o.rosterFlag) values[4] = *o.rosterFlag != 0 ? 1 : 0;
    switch (ruleMode) {
    case 0: {
        const ClassicRuleOptions& c = *o.classic;
        values[0] = readOffByte(c.setsToWin);
        values[1] = c.gamesToWin;
        values[2] = readFlag(c.flag100Option);
        values[3] = readFlag(c.option15);
        values[5] = static_cast<int16_t>(c.marginTime);
        values[6] = readOffByte(c.minAttackChain);
        values[7] = static_cast<int16_t>(c.targetPoints);
        values[8] = c.eraseCount;
        break;
    }
    case 1: {
        const BlazeRuleOptions& b = *o.blaze;
        values[0] = readOffByte(b.setsToWin);
        values[1] = b.gamesToWin;
        values[2] = readFlag(b.flag100Option);
        values[3] = readFlag(b.option11);
        values[5] = b.blazeGaugeGain;
        values[6] = b.blazePowerPercent;
        values[7] = static_cast<int16_t>(b.marginTime);
        values[8] = readOffByte(b.minAttackChain);
        values[9] = static_cast<int16_t>(b.targetPoints);
        break;
    }
    // Single play has one row, so the quick drop flag sits at index 0 here and not at 2 as in the
    // full modes.
    case 2: values[0] = readFlag(o.classic->flag100Option); break;
    case 3: values[0] = readFlag(o.blaze->flag100Option); break;
    default: break;
    }
}

// Values are narrowed without a range check, so they must already lie within their rows.
void writeValues(int ruleMode, const int16_t values[kRows], const Options& o)
{
    // Written in every mode, even in single play where row 4 is no setting, so an array that
    // didn't start from readValues() would change the flag.
    if (o.rosterFlag) *o.rosterFlag = values[4] == 1 ? 1 : 0;
    switch (ruleMode) {
    case 0: {
        ClassicRuleOptions& c = *o.classic;
        c.setsToWin = writeOffByte(values[0]);
        c.gamesToWin = static_cast<uint8_t>(values[1]);
        c.flag100Option = writeFlag(values[2]);
        c.option15 = writeFlag(values[3]);
        c.marginTime = static_cast<uint16_t>(values[5]);
        c.minAttackChain = writeOffByte(values[6]);
        c.targetPoints = static_cast<uint16_t>(values[7]);
        c.eraseCount = static_cast<uint8_t>(values[8]);
        break;
    }
    case 1: {
        BlazeRuleOptions& b = *o.blaze;
        b.setsToWin = writeOffByte(values[0]);
        b.gamesToWin = static_cast<uint8_t>(values[1]);
        b.flag100Option = writeFlag(values[2]);
        b.option11 = writeFlag(values[3]);
        b.blazeGaugeGain = static_cast<uint8_t>(values[5]);
        b.blazePowerPercent = static_cast<uint8_t>(values[6]);
        b.marginTime = static_cast<uint16_t>(values[7]);
        b.minAttackChain = writeOffByte(values[8]);
        b.targetPoints = static_cast<uint16_t>(values[9]);
        break;
    }
    case 2: o.classic->flag100Option = writeFlag(values[0]); break;
    case 3: o.blaze->flag100Option = writeFlag(values[0]); break;
    default: break;
    }
}

// The family numbers run opposite to the rule modes: 0 is Blaze here, but mode 0 is classic.
// Defaults are built in a local struct and copied field by field, which leaves the settings of a
// half that wasn't asked for as they were.
void resetOptions(int family, bool mainHalf, bool gameHalf, const Options& o)
{
    if (mainHalf && o.rosterFlag) *o.rosterFlag = 0;
    if (family == 0) {
        BlazeRuleOptions& b = *o.blaze;
        BlazeRuleOptions defaults;
        ::resetRuleOptions(defaults);
        if (gameHalf) {
            b.minAttackChain = defaults.minAttackChain;
            b.targetPoints = defaults.targetPoints;
            b.marginTime = defaults.marginTime;
            b.blazeGaugeGain = defaults.blazeGaugeGain;
            b.blazePowerPercent = defaults.blazePowerPercent;
        }
        // The byte after the chain binding belongs to no setting; every reset clears it.
        reinterpret_cast<uint8_t*>(&b)[1] = 0;
        if (mainHalf) {
            b.gamesToWin = defaults.gamesToWin;
            b.setsToWin = defaults.setsToWin;
            b.flag100Option = defaults.flag100Option;
            b.option11 = defaults.option11;
        }
        b.initialised = 1;
        return;
    }
    ClassicRuleOptions& c = *o.classic;
    ClassicRuleOptions defaults;
    ::resetRuleOptions(defaults);
    if (gameHalf) {
        c.eraseCount = defaults.eraseCount;
        c.minAttackChain = defaults.minAttackChain;
        c.targetPoints = defaults.targetPoints;
        c.marginTime = defaults.marginTime;
    }
    // The two bytes after the margin time and the garbage kind are no settings: every reset
    // puts them back.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&c);
    bytes[6] = bytes[7] = 0;
    c.garbageKind = kGarbageKindOrdinary;
    if (mainHalf) {
        c.gamesToWin = defaults.gamesToWin;
        c.setsToWin = defaults.setsToWin;
        c.flag100Option = defaults.flag100Option;
        c.option15 = defaults.option15;
    }
    c.initialised = 1;
}

int16_t acceptMirrored(const RuleSettingRow* r, int16_t received, int16_t own)
{
    if (!r || r->id < 0) return own;
    // Off and special are tested ahead of the range, because the clamp would otherwise raise -1 to
    // the minimum. For sets to win, -1 stays, 1 becomes 2 and 120 becomes 99; for games to win,
    // which can't be off, -1 returns own.
    if (received == -1) return (r->flags & RuleSettingRow::kMayBeOff) ? received : own;
    if (received == -2) return (r->flags & RuleSettingRow::kMayBeSpecial) ? received : own;
    if (received < r->minimum) return r->minimum;
    if (received > r->maximum) return r->maximum;
    return received;
}

} // namespace PreGameRules
