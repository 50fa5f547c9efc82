#include "online/MatchConditionKey.h"

#include <cstdint>
#include <cstdio>

void matchConditionKey(char* out, const OnlineRuleRecord& rules, bool blaze, bool storeMode)
{
    const int store = storeMode ? 1 : 0;
    // snprintf into the key's own size cuts a widened key at 19 characters.
    const size_t size = kMatchConditionKeyLength + 1;
    if (blaze) {
        std::snprintf(out, size, "%03x%03x%02x%02x%02x%02x%01x%01x", static_cast<unsigned>(rules.blazeTargetPoints),
                      static_cast<unsigned>(static_cast<int16_t>(rules.blazeMarginTime)), rules.blazeGaugeCountAdd,
                      rules.blazeRevise, rules.blazeWinsNeeded, rules.blazeUnused, rules.blazeQuickDrop, store);
    } else {
        // The classic key carries the Blaze quick-drop byte, as every cabinet's key does.
        std::snprintf(out, size, "%03x%03x%02x%02x%01x%01x", static_cast<unsigned>(rules.classicTargetPoints),
                      static_cast<unsigned>(static_cast<int16_t>(rules.classicMarginTime)), rules.classicWinsNeeded,
                      rules.classicUnused, rules.blazeQuickDrop, store);
    }
}
