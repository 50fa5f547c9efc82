/*
 * Resolves the renderer on each call, so a swap applies immediately.
 */
#include "presentation/PresentGfx.h"

#include "graphic/Graphic.h"

namespace {
Graphic_if* override_ = nullptr;
}

Graphic_if* presentGfx() { return override_ ? override_ : graphic; }

void setPresentGfx(Graphic_if* renderer) { override_ = renderer; }
