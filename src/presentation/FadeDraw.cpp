/*
 * Registers each overlay in a two-entry table and draws it as one tinted rectangle, sized to the
 * current display or to 1920 x 1080 without one.
 */
#include "presentation/FadeDraw.h"

#include "graphic/Display.h"
#include "graphic/Graphic.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P2P {

FadeDraw* fadeDraws[2] = {};

// The mask keeps the index at 0 or 1, so slot 2 would take entry 0.
FadeDraw::FadeDraw(TaskBase* owner, uint8_t view, int slot) : DrawList::Obj(owner, view), index(slot & 1)
{
    layer = kStartLayer;
    fadeDraws[index] = this;
}

FadeDraw::~FadeDraw()
{
    // A newer overlay may have taken the entry; it is then left alone.
    if (fadeDraws[index] == this) fadeDraws[index] = nullptr;
}

void FadeDraw::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || level < kLowestShownLevel) return;
    Display* display = g->getCurrentDisplay();
    const float w = display ? static_cast<float>(display->getWidth()) : 1920.0f;
    const float h = display ? static_cast<float>(display->getHeight()) : 1080.0f;
    g->pushMatrix();
    g->setTexture(nullptr);
    g->setBlendMode(1);
    // Level 128 gives an alpha of about 0.5.
    g->setAlpha(static_cast<float>(level) / 255.0f);
    g->setColor(static_cast<float>(color555 & 31u) / 31.0f, static_cast<float>((color555 >> 5) & 31u) / 31.0f,
                static_cast<float>((color555 >> 10) & 31u) / 31.0f);
    g->drawRect(0.0f, 0.0f, 0.0f, w, h);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setAlpha(1.0f);
    g->popMatrix(1);
}

} // namespace Nubi::P2P
