#pragma once

// How bright a button of a two-button window is drawn: the darkest of the red, green and
// blue of its root cast's world colour (its animations' tints included). The chosen button
// must stand out plainly from the other, not by its size alone.

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"

#include <algorithm>
#include <cstdint>

inline int buttonShade(const Flitmark::LayerHandle& button, const char* rootCast)
{
    Flitmark::CastHandle cast = button ? flitFindCast(button, rootCast) : Flitmark::CastHandle();
    if (!cast) return -1;
    const uint32_t colour = cast->getWorldColor();
    return int(std::min({colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu}));
}

// The shades a plain highlight keeps apart: the chosen button near full colour, the other
// darker by at least this much.
constexpr int kChosenShadeAtLeast = 230;
constexpr int kShadeGapAtLeast = 100;
