/*
 * Turns a rating into a rank by searching a fixed threshold table, and packs the current options
 * of one rule family into the 30-byte condition record. The two functions share no state. The
 * packing reads the global option objects, so its result follows what they hold at the call.
 */
#include "online/RankTable.h"

#include "rules/RuleOptions.h"

#include <cstring>

namespace {

constexpr int kRankThresholds = 60;

// Ranks widen at the bottom (200 points each up to 2000) and narrow toward the top.
constexpr uint16_t kRankTable[kRankThresholds] = {
    0,    200,  400,  600,  800,  1000, 1200, 1400, 1600, 1800, 2000,             // every 200
    2040, 2080, 2120, 2160, 2200, 2240, 2280, 2320, 2360, 2400, 2440, 2480, 2520, // every 40
    2560, 2600,
    2630, 2660, 2690, 2720, 2750, 2780, 2810, 2840, 2870, 2900, 2930, 2960, 2990, // every 30
    3020, 3050, 3080, 3110, 3140, 3170, 3200,
    3225, 3250, 3275, 3300, 3325, 3350, 3375, 3400,                               // every 25
    3420, 3440, 3460, 3480, 3500,                                                 // every 20
    65535,
};

// Reads threshold i + 1, so i may be at most kRankThresholds - 2.
bool inRank(int i, int rating) { return kRankTable[i] <= rating && rating < kRankTable[i + 1]; }

void putU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

int ratingToRank(int rating)
{
    // Start near the answer (a rank per 200 points at the bottom), then search the way the
    // rating lies from there.
    int start = rating / 200;
    // Ratings from 11,800 to 65,534 start at the last threshold, 65,535, and take one step down to
    // rank 59.
    if (start > kRankThresholds - 1) start = kRankThresholds - 1;
    if (start < 0) start = 0;
    if (rating < kRankTable[start]) {
        for (int i = start - 1; i >= 0; --i)
            if (inRank(i, rating)) return i + 1;
    } else {
        // 2100 starts at index 10 (2000), fails there and at index 11 (2040), and matches 2080 to
        // 2120 at index 12: rank 13.
        for (int i = start; i < kRankThresholds - 1; ++i)
            if (inRank(i, rating)) return i + 1;
    }
    return 1;
}

bool fillMatchRuleRecord(RuleConditionRecord& record, bool blaze, int players)
{
    uint8_t* b = record.bytes;
    std::memset(b, 0, sizeof record.bytes);
    b[0] = blaze ? 1 : 0;
    b[1] = static_cast<uint8_t>(players);
    putU16(b + 2, 1);
    if (blaze) {
        const BlazeRuleOptions& o = blazeRuleOptions;
        b[18] = o.flag100Option == 0;
        b[19] = o.option11 == 0;
        b[20] = o.minAttackChain;
        b[21] = o.blazeGaugeGain;
        b[22] = o.blazePowerPercent;
        b[23] = o.gamesToWin;
        b[24] = o.setsToWin;
        // Byte 25 is skipped and stays 0 from the clearing, so the 16-bit words sit at even
        // offsets.
        putU16(b + 26, o.marginTime);
        putU16(b + 28, o.targetPoints);
    } else {
        const ClassicRuleOptions& o = classicRuleOptions;
        b[18] = o.flag100Option == 0;
        b[19] = o.option15 == 0;
        b[20] = o.minAttackChain;
        b[21] = o.eraseCount;
        b[22] = o.gamesToWin;
        b[23] = o.setsToWin;
        putU16(b + 24, o.marginTime);
        putU16(b + 26, o.targetPoints);
    }
    return b[19] != 0;
}
