/*
 * Forces operator settings into their permitted ranges in place, leaving index, version and the
 * other rule parameters untouched.
 */
#include "online/OperatorSettings.h"

#include <algorithm>

namespace {

// Value and bounds share one type, so the limits must be declared with the field's type. With
// limits 1 and 10, 0 becomes 1 and 14 becomes 10.
template <typename T>
T clampTo(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}

uint8_t asFlag(uint8_t value) { return value ? 1 : 0; }

} // namespace

void OperatorSettings::clampToRanges()
{
    inStoreRules.classicWinsNeeded = clampTo(inStoreRules.classicWinsNeeded, kMinWinsNeeded, kMaxWinsNeeded);
    inStoreRules.blazeWinsNeeded = clampTo(inStoreRules.blazeWinsNeeded, kMinWinsNeeded, kMaxWinsNeeded);
    cardBonusEnabled = asFlag(cardBonusEnabled);
    nationwideEnabled = asFlag(nationwideEnabled);
    inStoreEnabled = asFlag(inStoreEnabled);
    continueEnabled = asFlag(continueEnabled);
    livesPerCredit = clampTo(livesPerCredit, kMinLives, kMaxLives);
    livesOnContinue = clampTo(livesOnContinue, kMinLives, kMaxLives);
    playMinutes = clampTo(playMinutes, kMinPlayMinutes, kMaxPlayMinutes);
    // Needs no lower bound, since 0 means no limit.
    inStoreMatchLimit = std::min(inStoreMatchLimit, kMaxInStoreMatchLimit);
}
