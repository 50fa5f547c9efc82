#pragma once

#include <cstdint>

// The disconnect penalty's settings (the server's "penalty_" keys).
struct DisconnectPenaltyRule {
    uint8_t pointsPerDisconnect = 1;  // "penalty_add_cnt"
    uint8_t threshold = 1;            // "penalty_discnct_cnt"
    uint16_t ratingStep = 32;         // "penalty_rate_dec"
    uint16_t ratingFloor = 1000;      // "penalty_rate_min"
};
