#pragma once

#include <cstdint>

// Backup record 2: the plays counted for the test mode's bookkeeping. 60 bytes.
struct PlayCounters {
    static constexpr uint32_t kIndex = 2;
    static constexpr uint32_t kVersion = 20181211;
    static constexpr int kCounts = 12;

    enum RuleGroup { kClassic = 0, kBlaze = 1 };
    enum Mode { kNationwide = 0, kInStore = 1, kSingle = 2 };

    uint32_t index = kIndex;
    uint32_t version = kVersion;
    uint32_t bonusPlays = 0;       // finished plays that had the card bonus
    // By rule group, then mode, then continued (not continued first).
    uint32_t counts[kCounts] = {};

    // The place in `counts` of a play.
    static int countIndex(RuleGroup group, Mode mode, bool continued)
    {
        return int(group) * 6 + int(mode) * 2 + (continued ? 1 : 0);
    }
};
static_assert(sizeof(PlayCounters) == 60, "record 2 is 60 bytes");
