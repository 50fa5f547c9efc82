/*
 * Draws one rectangle from placement, colour and region fields that may change between frames.
 * Positions are worked out afresh in each draw, so rotation never accumulates in the corners,
 * while texel coordinates and size come from the last updateQuad.
 */
#include "graphic/Sprite.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "runtime/SineTable.h"

Sprite::Sprite(TaskBase* owner, ResTex* spriteTexture) : SprBase(owner, DrawList::defaultMode), texture(spriteTexture)
{
    updateQuad();
}

void Sprite::setFlipX(bool flip)
{
    flipFlags = static_cast<uint8_t>(flip ? flipFlags | kFlipX : flipFlags & ~kFlipX);
}

void Sprite::setFlipY(bool flip)
{
    flipFlags = static_cast<uint8_t>(flip ? flipFlags | kFlipY : flipFlags & ~kFlipY);
}

void Sprite::setColor555(uint16_t color)
{
    color555 = color;
    // The cast truncates: 31 gives 255 and 16 gives 131.
    auto widen = [](unsigned component) { return static_cast<uint8_t>(float(component) / 31.0f * 255.0f); };
    red = widen(color & 31u);
    green = widen((color >> 5) & 31u);
    blue = widen((color >> 10) & 31u);
}

void Sprite::updateQuad()
{
    // draw takes its size from this copy, so a new width or height has no effect until updateQuad
    // runs.
    cachedRegion[0] = u;
    cachedRegion[1] = v;
    cachedRegion[2] = width;
    cachedRegion[3] = height;
    corners[0].u = u;
    corners[0].v = v;
    corners[1].u = u + width;
    corners[1].v = v;
    corners[2].u = u;
    corners[2].v = v + height;
    corners[3].u = u + width;
    corners[3].v = v + height;
}

void Sprite::draw()
{
    // Without a renderer (a headless run) there is nothing to draw into.
    if (alpha == 0 || !graphic) return;
    static constexpr int kColorModes[3] = {0, 1, 4};
    graphic->setTexture(texture);
    graphic->setBlendEnable(true);
    graphic->setBlendMode(blendMode);
    // An index outside 0 to 2 falls back to colour mode 0.
    if (texture) graphic->setColorMode(kColorModes[colorModeIndex >= 0 && colorModeIndex <= 2 ? colorModeIndex : 0]);
    graphic->setAlpha(alpha / 255.0f);
    graphic->setColor(red / 255.0f, green / 255.0f, blue / 255.0f);

    // A flip is a negative scale about the pivot. With x 864, pivot 32 and width 64 the edges are
    // 832 and 896; flipped, they are 896 and 832, the same place mirrored.
    const float sx = isFlipX() ? -scale.x : scale.x;
    const float sy = isFlipY() ? -scale.y : scale.y;
    const float ax = position.x + offset.x;
    const float ay = position.y + offset.y;
    const float x0 = ax - sx * pivot.x;
    const float y0 = ay - sy * pivot.y;
    const float x1 = x0 + sx * cachedRegion[2];
    const float y1 = y0 + sy * cachedRegion[3];
    corners[0].x = x0;
    corners[0].y = y0;
    corners[1].x = x1;
    corners[1].y = y0;
    corners[2].x = x0;
    corners[2].y = y1;
    corners[3].x = x1;
    corners[3].y = y1;

    if (rotation != 0) {
        float s = 0.0f, c = 1.0f;
        // rotation is not 0 here, so 65536 - rotation fits 16 bits: 16384 becomes 49152.
        sineTable256SinCos16(static_cast<uint16_t>(65536 - rotation), &s, &c);
        for (Corner& corner : corners) {
            const float dx = corner.x - ax;
            const float dy = corner.y - ay;
            corner.x = ax + dx * c + dy * s;
            corner.y = ay + dy * c - dx * s;
        }
    }

    graphic->begin(0);
    for (const Corner& corner : corners) {
        if (texture) graphic->texCoord(corner.u, corner.v);
        // Corners keep y growing downwards; the sign changes only on the way to the renderer.
        graphic->vertex(corner.x, -corner.y, z);
    }
    graphic->end();
}
