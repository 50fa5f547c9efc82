#pragma once

// Two small services several online parts share: the rank of a rating, and the rule-condition
// record that internet matching sends with its match requests and club rooms carry.

#include <cstdint>

// The rank 1-59 of a rating, from a fixed table of 60 thresholds (0, 200, ... 3500, 65535):
// rank n covers threshold n-1 up to below threshold n. A rating the table does not cover
// (65535 and above, or below 0) is rank 1.
int ratingToRank(int rating);

// The 30-byte rule-condition record, little-endian:
//   0 rule (1 Blaze, 0 classic), 1 player count, 2-3 the word 1, 4-17 zeros,
//   18 1 when the family's first option flag is off, 19 the same for its second flag,
//   20-29 the family's options packed (see fillMatchRuleRecord).
struct RuleConditionRecord {
    static constexpr int kSize = 30;
    uint8_t bytes[kSize];
};

// Pack the current options of one rule family (the global Blaze or classic options) into
// `record`. Blaze: 20 the minimum attack chain, 21 the gauge gain, 22 the power percent,
// 23 games to win, 24 sets to win, 26-27 the margin time, 28-29 the target points. Classic:
// 20 the minimum attack chain, 21 the erase count, 22 games to win, 23 sets to win, 24-25 the
// margin time, 26-27 the target points. Returns the second default flag (byte 19).
bool fillMatchRuleRecord(RuleConditionRecord& record, bool blaze, int players);
