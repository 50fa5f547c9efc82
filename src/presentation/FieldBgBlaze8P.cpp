#include "presentation/FieldBgBlaze8P.h"

#include "graphic/Graphic.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/FieldBgBlaze2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P8P {

void FieldBgBlaze8P::draw()
{
    if (!P2P::FieldBgBlaze2P::showsBlazeSide(*owner)) {
        FieldBg8P::draw();
        return;
    }
    if (Graphic_if* g = presentGfx()) drawBlazeState(*g);
}

void FieldBgBlaze8P::promiseCovers()
{
    if (!P2P::FieldBgBlaze2P::showsBlazeSide(*owner)) FieldBg8P::promiseCovers();
}

void FieldBgBlaze8P::drawBlazeState(Graphic_if& g)
{
    if (!owner->pushFieldTransform(0.0f, 0.0f)) return;
    drawCounter = 0.0f;
    // Without the Blaze display the field keeps its own picture, so the side that turns in
    // is never empty.
    if (P2P::BlazeMode2P* mode = P2P::blazeMode2P()) mode->drawBlazeField(g, *owner);
    else drawFlatImage(g);
    g.popMatrix(1);
}

} // namespace Nubi::P8P
