#pragma once

#include "online/OnlineRuleRecord.h"

#include <cstddef>
#include <cstdint>

// Backup record 0: the operator's game assignments, edited in the test mode and read by the
// entry, the match control and the system display. 44 bytes, little-endian.
struct OperatorSettings {
    static constexpr uint32_t kIndex = 0;
    static constexpr uint32_t kVersion = 20190107;
    // Ranges the test mode offers; its page edits a copy brought into them.
    static constexpr uint8_t kMinWinsNeeded = 1, kMaxWinsNeeded = 10;
    static constexpr uint32_t kMinLives = 1, kMaxLives = 2;
    static constexpr uint32_t kMinPlayMinutes = 3, kMaxPlayMinutes = 5;
    static constexpr uint32_t kMaxInStoreMatchLimit = 10;

    uint32_t index = kIndex;
    uint32_t version = kVersion;
    OnlineRuleRecord inStoreRules;   // rule parameters of in-store matches
    uint8_t cardBonusEnabled = 1;    // a card player's daily extra life
    uint8_t nationwideEnabled = 1;   // nationwide matching offered
    uint8_t inStoreEnabled = 1;      // in-store matching offered
    uint8_t continueEnabled = 1;     // the match offers a continue
    uint32_t livesPerCredit = 2;     // lives of a versus play bought with a credit
    uint32_t livesOnContinue = 2;    // lives after a continue
    uint32_t playMinutes = 3;        // minutes of play time of a versus play
    uint32_t inStoreMatchLimit = 0;  // matches counted in one in-store play, 0 = none

    // Bring every value into the range the test mode offers (flags become 0 or 1).
    void clampToRanges();
};
static_assert(sizeof(OperatorSettings) == 44, "record 0 is 44 bytes");
static_assert(offsetof(OperatorSettings, inStoreRules) == 8);
static_assert(offsetof(OperatorSettings, cardBonusEnabled) == 24);
static_assert(offsetof(OperatorSettings, livesPerCredit) == 28);
static_assert(offsetof(OperatorSettings, inStoreMatchLimit) == 40);
