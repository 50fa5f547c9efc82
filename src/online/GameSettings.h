#pragma once

// The operating values the game server supplies to every cabinet: the shop-day boundary and
// closing-time margins, the nationwide win-streak limit, the disconnect-penalty rules, the
// rule options of nationwide matches and the search-widening table of internet matching.
// The online-service manager holds one copy, built with the defaults and replaced once by the
// server's settings answer; a read-only copy with the same defaults serves while there is no
// manager.

#include "online/DisconnectPenaltyRule.h"
#include "online/OnlineRuleRecord.h"

#include <cstdint>
#include <string>

// One step of the search widening: the half-width of the accepted rating window (0: no
// limit) and how many of the most recent opponents are excluded (0: none).
struct WideningStep {
    uint16_t rateDiff = 0;
    uint16_t blackMax = 0;
};

struct GameSettings {
    static constexpr int kWideningSteps = 9;

    uint8_t valid = 0;                        // 1 once a settings answer was taken
    uint32_t dayStartHour = 7;                // local hour at which the shop's game day begins
    int32_t closeMinutesDisplay = 60;         // closing countdown shown from this many minutes
    int32_t closeMinutesPlay = 40;            // no new play or continue this near closing
    uint8_t dailyBonusEnabled = 0;
    uint8_t otherLocationWinStreakMax = 3;    // match-count limit of nationwide plays
    DisconnectPenaltyRule penalty;            // the disconnect penalty's points, threshold, step, floor
    OnlineRuleRecord rules;                   // rule options of nationwide matches
    WideningStep widening[kWideningSteps];    // steps past the last use the last
    uint32_t wideningInterval = 30;           // seconds between widening steps
    uint16_t rateDiffRematch = 65535;         // rating difference up to which a rematch is offered
    uint8_t platformAccounting = 1;           // first member of the platform's play record
};

// The frames between widening steps (60 a second), in 64 bits: a large interval from the
// server must not wrap round into a short one.
inline uint64_t wideningIntervalFrames(const GameSettings& settings) { return uint64_t(settings.wideningInterval) * 60u; }

// The built-in copy, with the defaults from program start.
extern const GameSettings builtInGameSettings;

// The settings in force: the manager's copy when the manager exists, else the built-in copy.
const GameSettings& currentGameSettings();

// Fill `settings` from the answer to the settings keys request: every field whose key is
// present is overwritten (rule values brought into their ranges), every other field is left
// as it was. True when at least one key other than the widening keys was present. An answer
// that is not a JSON object with a "free_buckets" object, or that holds a value which is not
// a decimal string of at most 32 bits, is refused whole: false, `settings` untouched.
bool readGameSettings(const std::string& answer, GameSettings& settings);
