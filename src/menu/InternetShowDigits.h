#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

// Show a number on a row of digit casts of a layer: `count` casts named by `names` (at most
// 10 are used), the value capped at the largest number of `count` digits (negative as 0),
// left- or right-aligned; positions without a digit are hidden. Stops at the first cast the
// layer lacks.
void internetShowDigits(const Flitmark::LayerHandle& layer, const char* const* names, int32_t count, int32_t value,
                        bool rightAligned);
