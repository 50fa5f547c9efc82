#include "presentation/FieldBgBlaze2P.h"

#include "graphic/Graphic.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"
#include "rules/BlazeField.h"

namespace Nubi::P2P {

FieldBgBlaze2P::FieldBgBlaze2P(NubiField2P* field) : FieldBg2P(field) {}

bool FieldBgBlaze2P::showsBlazeSide(const NubiField2P& field)
{
    const auto* blaze = dynamic_cast<const Field::BlazeField*>(field.getField());
    return blaze && blaze->inBlazeView != 0;
}

void FieldBgBlaze2P::draw()
{
    if (!inBlazeState()) {
        FieldBg2P::draw();
        return;
    }
    Graphic_if* g = presentGfx();
    if (!g || !nubi2PScene || !nubi2PScene->isDisplayPauseOff()) return;
    drawBlazeState(*g);
}

void FieldBgBlaze2P::promiseCovers()
{
    if (!inBlazeState()) FieldBg2P::promiseCovers();
}

void FieldBgBlaze2P::drawBlazeState(Graphic_if& g)
{
    if (!nubi2PScene || !owner->pushFieldTransform(0.0f, 0.0f)) return;
    drawCounter = 0.0f;
    // The Blaze background is drawn over a fresh depth buffer.
    nubi2PScene->resetDepthMask(0);
    // Without the Blaze display (a mode of the rules alone) the field keeps its own picture,
    // so the side that turns in is never empty.
    if (BlazeMode2P* mode = blazeMode2P()) mode->drawBlazeField(g, *owner);
    else drawImage(g);
    drawBlazeFrame(g);
    g.popMatrix(1);
}

void FieldBgBlaze2P::drawBlazeFrame(Graphic_if& g)
{
    drawFramePieces(g, nubi2PScene ? nubi2PScene->getTextureSlot(owner->playerIndex + 23) : nullptr);
}

} // namespace Nubi::P2P
