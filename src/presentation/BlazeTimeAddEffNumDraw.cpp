/*
 * Draws a plus sign, one or two digits and a closing mark from one texture, all placed relative to
 * a single translated point. The owner animates the number by lowering rise between draws; draw
 * sets up the state and matrix, and drawGlyphs only lays out rectangles.
 */
#include "presentation/BlazeTimeAddEffNumDraw.h"

#include "graphic/Graphic.h"
#include "presentation/PresentGfx.h"

#include <algorithm>

namespace Nubi::P2P {

namespace {

void glyph(Graphic_if& g, float x, float y, float u, float v, float w, float h) { g.drawTexRect(x, y, 0.0f, u, v, w, h); }

// The sheet holds six digits per row, 40 apart across and 72 down: digit 7 is at u 44, v 76.
void digit(Graphic_if& g, float x, float y, int d)
{
    glyph(g, x, y, 4.0f + 40.0f * static_cast<float>(d % 6), 4.0f + 72.0f * static_cast<float>(d / 6), 32.0f, 64.0f);
}

} // namespace

// Because y starts kRise above py, y + rise equals py at first and the number climbs as rise
// shrinks. Negative frame counts become 0.
BlazeTimeAddEffNumDraw::BlazeTimeAddEffNumDraw(TaskBase* owner, uint8_t screenSide, int added, float px, float py,
                                               ResTex* tex)
    : DrawList::Obj(owner, screenSide), frames(std::max(added, 0)), x(px), y(py - kRise), texture(tex)
{
    layer = kLayer;
}

void BlazeTimeAddEffNumDraw::draw()
{
    Graphic_if* g = presentGfx();
    if (!g) return;
    g->setBlendMode(1);
    g->setAlpha(1.0f);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setTexture(texture);
    g->pushMatrix();
    g->translate(x, -(y + rise), 0.0f);
    drawGlyphs(*g);
    g->popMatrix(1);
}

void BlazeTimeAddEffNumDraw::drawGlyphs(Graphic_if& g) const
{
    glyph(g, -68.0f, -32.0f, 164.0f, 76.0f, 36.0f, 64.0f);
    float pen = -32.0f;
    // Sixty frames count as one second: 754 frames draw 1 and 2, then the fraction mark because 34
    // frames remain.
    if (frames >= 600) {
        digit(g, -32.0f, -32.0f, (frames / 600) % 10);
        pen = -8.0f;
    }
    digit(g, pen, -32.0f, (frames / 60) % 10);
    const bool whole = frames % 60 == 0;
    glyph(g, pen + 24.0f, -32.0f, whole ? 4.0f : 52.0f, 148.0f, 40.0f, 64.0f);
}

} // namespace Nubi::P2P
