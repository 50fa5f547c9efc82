/*
 * Draws the flat picture and the panel inside a retained bracket whenever their inputs can be put
 * in a comparable key. retainedKey() fills that key, draw() passes it under this object's address,
 * and the destructor drops what is held for that address. A value that starts to affect the
 * drawing has to be added to Key, or stale pixels could be copied back.
 */
#include "presentation/FieldBg8P.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "presentation/Layout8PCells.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"

#include <cstring>

namespace Nubi::P8P {

FieldBg8P::~FieldBg8P()
{
    // Without this, a later object at the same address could be matched with these pixels.
    if (Graphic_if* g = presentGfx()) g->forgetRetained(this);
}

bool FieldBg8P::retainedKey(Key* key) const
{
    std::memset(key, 0, sizeof *key);
    if (pulseOn || !P2P::nubi2PScene) return false;
    const ResTex* picture = P2P::nubi2PScene->getTextureSlot(owner->playerIndex);
    const ResTex* panel = showFrame ? P2P::nubi2PScene->getTextureSlot(20) : nullptr;
    // A texture still to be made is made by its first draw.
    if (!picture || picture->changed || (panel && panel->changed)) return false;
    key->picture = picture->texture.serial;
    key->pictureFilter = static_cast<int32_t>(picture->filter);
    // Packs both modes into one number: U 1 and V 2 give 18.
    key->pictureAddress = static_cast<int32_t>(picture->addressU) * 16 + static_cast<int32_t>(picture->addressV);
    // With no panel, its fields stay at zero from the memset.
    if (panel) {
        key->panel = panel->texture.serial;
        key->panelFilter = static_cast<int32_t>(panel->filter);
        key->panelAddress = static_cast<int32_t>(panel->addressU) * 16 + static_cast<int32_t>(panel->addressV);
        const Vec2f d = owner->getDecorationOffset();
        key->panelX = d.x;
        key->panelY = d.y;
    }
    key->width = owner->size.x;
    key->height = owner->size.y;
    key->colour = colour;
    // The bevel's strength and its light side come from this angle.
    key->turnAngle = owner->turnAngle;
    key->flipX = flipX;
    key->flipY = flipY;
    key->showFrame = showFrame;
    return true;
}

void FieldBg8P::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !owner->pushFieldTransform(0.0f, 0.0f)) return;
    drawCounter = 0.0f;
    Key key;
    const bool keyed = retainedKey(&key);
    // Begin and end must pair, so both hang on the same flag; an unkeyed frame is drawn without
    // them.
    if (keyed) g->beginRetained(this, &key, sizeof key, 0.0f, 0.0f, owner->size.x, owner->size.y);
    drawFlatImage(*g);  // the smaller fields never warp
    drawPanel(*g);
    if (keyed) g->endRetained(this);
    g->popMatrix(1);
}

void FieldBg8P::drawPanel(Graphic_if& g)
{
    ResTex* texture = P2P::nubi2PScene ? P2P::nubi2PScene->getTextureSlot(20) : nullptr;
    if (!showFrame || !texture) return;
    const Vec2f d = owner->getDecorationOffset();
    g.setTexture(texture);
    g.setColor(1.0f, 1.0f, 1.0f);
    P2P::beginQuadBatch(g);
    for (const Layout8PCells::Piece& p : Layout8PCells::kDecoration)
        P2P::emitTexQuad(g, d.x + p.at.x, d.y + p.at.y, 0.0f, p.size.x, p.size.y, p.cell.u, p.cell.v, p.cell.w, p.cell.h);
    P2P::endQuadBatch(g);
    drawCounter += 1.0f;
}

} // namespace Nubi::P8P
