/*
 * Splits one drop of garbage among the slots that sent it, in passes: each pass divides what is
 * still wanted by the slots that still have falling blobs, until the amount is met or no counted
 * slot has more.
 */
#include "rules/GarbageShare.h"

#include "rules/OjamaGauge.h"

namespace Nubi::OjamaGauge {

uint32_t takeFallingSpread(NubiOjamaGaugeBase* gauge, int playerCount, uint8_t& rotatingStart, uint8_t perSlot[4],
                           uint32_t amount)
{
    const int count = playerCount > 0 && playerCount <= 4 ? playerCount : 4;
    for (int i = 0; i < 4; ++i) perSlot[i] = 0;
    if (!gauge) return 0;
    const uint32_t total = gauge->allFalling();
    if (total == 0) return 0;
    const uint32_t taken = total < amount ? total : amount;
    uint32_t rest = taken;
    while (rest > 0) {
        uint32_t sources = 0;
        for (int s = 0; s < count; ++s)
            if (gauge->sourceFalling(s) != 0) ++sources;
        // Falling garbage of slots beyond the match's count cannot be shared out.
        if (sources == 0) break;
        // With 7 wanted from three well-filled slots, the first pass takes 2 each; the last blob
        // has share 0, raised to 1, and comes from the start slot.
        const uint32_t share = rest / sources > 0 ? rest / sources : 1;
        for (int k = 0; k < count && rest > 0; ++k) {
            const int s = (k + rotatingStart) % count;
            const uint32_t before = gauge->sourceFalling(s);
            if (before == 0) continue;
            const uint32_t want = share < rest ? share : rest;
            gauge->takeFalling(s, want);
            // A slot may hold less than its share, so the difference is measured and the shortfall
            // stays in rest for the next pass.
            const uint32_t got = before - gauge->sourceFalling(s);
            perSlot[s] = static_cast<uint8_t>(perSlot[s] + got > 255 ? 255 : perSlot[s] + got);
            rest -= got < rest ? got : rest;
        }
    }
    // The early returns above skip this, so the start slot stays put when nothing is falling.
    rotatingStart = static_cast<uint8_t>((rotatingStart + 1) % count);
    gauge->recount(-1, true);
    return taken - rest;
}

} // namespace Nubi::OjamaGauge
