#pragma once

#include <cstddef>
#include <cstdint>

// The rule parameters of online matches: 16 bytes, little-endian. The server's game settings
// carry one copy (filled from its "rule_" keys) and the operator settings another, used for
// in-store matches. Both start from the defaults below. Bytes 9 and 14 are not read by the
// cabinet; they are kept so the record stays whole.
struct OnlineRuleRecord {
    uint16_t classicTargetPoints = 70;  // "rule_nubi2_ojama_rate"
    uint16_t classicMarginTime = 96;    // "rule_nubi2_margin_time"
    uint16_t blazeTargetPoints = 120;   // "rule_blaze_ojama_rate"
    uint16_t blazeMarginTime = 192;     // "rule_blaze_margin_time"
    uint8_t classicWinsNeeded = 2;      // "rule_nubi2_num_win"
    uint8_t classicUnused = 1;
    uint8_t classicQuickDrop = 0;       // "rule_nubi2_quick_drop", non-zero = on
    uint8_t blazeGaugeCountAdd = 1;     // "rule_blaze_gauge_count_add"
    uint8_t blazeRevise = 100;          // "rule_blaze_revice"
    uint8_t blazeWinsNeeded = 2;        // "rule_blaze_num_win"
    uint8_t blazeUnused = 1;
    uint8_t blazeQuickDrop = 0;         // "rule_blaze_quick_drop", non-zero = on
};
static_assert(sizeof(OnlineRuleRecord) == 16, "the rule record is 16 bytes");
static_assert(offsetof(OnlineRuleRecord, blazeMarginTime) == 6);
static_assert(offsetof(OnlineRuleRecord, classicWinsNeeded) == 8);
static_assert(offsetof(OnlineRuleRecord, blazeWinsNeeded) == 13);
static_assert(offsetof(OnlineRuleRecord, blazeQuickDrop) == 15);
