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

namespace {

// The rectangle the queue's pieces can reach, in the window's frame: every slot point with
// room for three cells of the largest scale on every side (a piece spans two cells, a big
// block's sprite a little more, and the shadow lies a few pixels off).
struct Reach {
    float left, top, right, bottom;
};

Reach queueReach(const P2P::NextLayout& l, int position, float ox, float oy)
{
    float largest = 0.0f;
    for (float s : l.scales) largest = s > largest ? s : largest;
    const float mx = 3.0f * l.cellWidth * largest / 100.0f, my = 3.0f * l.cellHeight * largest / 100.0f;
    const auto& slots = l.slots[position & 1];
    Reach r{slots[0][0], slots[0][1], slots[0][0], slots[0][1]};
    for (const auto& p : slots) {
        r.left = p[0] < r.left ? p[0] : r.left;
        r.right = p[0] > r.right ? p[0] : r.right;
        r.top = p[1] < r.top ? p[1] : r.top;
        r.bottom = p[1] > r.bottom ? p[1] : r.bottom;
    }
    return {r.left + ox - mx, r.top + oy - my, r.right + ox + mx, r.bottom + oy + my};
}

} // namespace

void NextNubi8P::drawWindowPart(Graphic_if& g, bool back)
{
    auto* scene = dynamic_cast<cNubi8P*>(P2P::nubi2PScene);
    ResTex* texture = scene ? scene->getFrameTexture() : nullptr;
    if (!texture) return;
    const Vec2f d = owner->getDecorationOffset();
    const float x = d.x + offsetX + Layout8POffsets::kNextWindow.x;
    const float y = d.y + offsetY + Layout8POffsets::kNextWindow.y;
    const Cell8P cell = back ? Layout8PCells::nextWindow(owner->displayPosition) : Layout8PCells::kNextWindowFront;
    // The pieces must fail the depth test wherever they reach outside this window (over the
    // other players' windows and fields too), so the depth goes back to the far plane there
    // first: over the queue's reach only, not the whole display. It draws untextured, so it
    // goes before the sheet is bound.
    if (back) {
        const Reach r = queueReach(layout, owner->displayPosition, d.x + offsetX, d.y + offsetY);
        const float left = r.left < x ? r.left : x, top = r.top < y ? r.top : y;
        const float right = r.right > x + cell.w ? r.right : x + cell.w;
        const float bottom = r.bottom > y + cell.h ? r.bottom : y + cell.h;
        scene->resetDepthArea(left, top, right - left, bottom - top);
    }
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
