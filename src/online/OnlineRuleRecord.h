#pragma once

// TEMPORARY until the cabinet's records are merged (cabinet/OnlineRuleRecord.h and
// cabinet/DisconnectPenaltyRule.h replace this file).

#include <cstdint>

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

struct DisconnectPenaltyRule {
    uint8_t pointsPerDisconnect = 1;  // "penalty_add_cnt"
    uint8_t threshold = 1;            // "penalty_discnct_cnt"
    uint16_t ratingStep = 32;         // "penalty_rate_dec"
    uint16_t ratingFloor = 1000;      // "penalty_rate_min"
};
