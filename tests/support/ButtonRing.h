#pragma once

// Whether a button of a two-button window wears the ring that marks the chosen button: the
// ring cast is drawn (its world alpha above 0). The chosen button must stand out plainly, not
// by its size alone.

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"

inline bool buttonRingShown(const Flitmark::LayerHandle& button, const char* ringCast)
{
    Flitmark::CastHandle cast = button ? flitFindCast(button, ringCast) : Flitmark::CastHandle();
    return cast && (cast->getWorldColor() >> 24) != 0;
}
