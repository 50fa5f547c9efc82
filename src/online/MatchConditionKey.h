#pragma once

// The condition key of internet matching: a short text of the rule options of one family, so
// that the matching server pairs only cabinets that play by the same options.

#include "online/OnlineRuleRecord.h"

#include <cstddef>

// The longest key, in characters.
constexpr size_t kMatchConditionKeyLength = 19;

// Write the key of `rules` into `out` (at least kMatchConditionKeyLength + 1 bytes; always
// terminated). Classic: target points (3 hex digits), margin time (3), wins needed (2), the
// classic extra byte (2), the Blaze quick-drop byte (1) and the store bit (1); Blaze: target
// points, margin time, gauge count, revise, wins needed, the Blaze extra byte (2 digits each
// after the first two), quick drop and the store bit. The margin times are signed, so an
// off margin (-1) widens its field to eight digits; the key is then cut to 19 characters.
void matchConditionKey(char* out, const OnlineRuleRecord& rules, bool blaze, bool storeMode);
