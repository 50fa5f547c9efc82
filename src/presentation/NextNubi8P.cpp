#include "presentation/NextNubi8P.h"

#include "graphic/Graphic.h"
#include "presentation/Layout8PCells.h"
#include "presentation/cNubi2P.h"
#include "presentation/cNubi8P.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P8P {

const P2P::NextLayout NextNubi8P::kLayout8P = {
    {{{335, -229}, {335, -133}, {279, -96}, {279, -7}}, {{335, -229}, {335, -133}, {279, -96}, {279, -7}}},
    {120, 120, 75, 75},
    36.0f,
    36.0f,
    2.0f,
    0.3f,
    3,
};

void NextNubi8P::drawWindowPart(Graphic_if& g, bool back)
{
    auto* scene = dynamic_cast<cNubi8P*>(P2P::nubi2PScene);
    ResTex* texture = scene ? scene->getFrameTexture() : nullptr;
    if (!texture) return;
    const Vec2f d = owner->getDecorationOffset();
    const float x = d.x + offsetX + Layout8POffsets::kNextWindow.x;
    const float y = d.y + offsetY + Layout8POffsets::kNextWindow.y;
    const Cell8P cell = back ? Layout8PCells::nextWindow(owner->displayPosition) : Layout8PCells::kNextWindowFront;
    // The depth reset draws untextured, so it goes before the sheet is bound.
    if (back) scene->resetDepthMask(1);
    g.setTexture(texture);
    if (back) {
        g.setDepthTest(true, true, 1);
        g.setAlphaTest(true, 0);
    }
    g.drawTexRect(x, y, static_cast<float>(depth), cell.u, cell.v, cell.w, cell.h);
    // The queue is clipped to the window as in the 2-player layout: the third piece waits
    // below the window's bottom edge, over the stage frame, and would show there.
    if (back) {
        g.setDepthTest(true, false, 7);
        g.setAlphaTest(false, 0);
    }
}

} // namespace Nubi::P8P
