/*
 * Draws one cell of a strip centred on x and y, inside the field's matrix; the task that owns it
 * sets the position, cell and alpha between draws.
 */
#include "presentation/OjamaFallEffDraw.h"

#include "graphic/Graphic.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P2P {

OjamaFallEffDraw::OjamaFallEffDraw(TaskBase* owner, NubiField2P* fieldView, ResTex* sheet)
    : DrawList::Obj(owner, fieldView ? fieldView->getScreenSide() : 0), view(fieldView), texture(sheet)
{
    layer = kLayer;
    if (view) sizeScale = view->getExtraScale().x * 2.0f / 3.0f;
    setCell(0);
}

void OjamaFallEffDraw::setCell(int n)
{
    if (n < 0) n = 0;
    if (n >= kCells) n = kCells - 1;
    // Cell 3 starts at u = 384; the clamp above keeps u between 0 and 896.
    u = static_cast<float>(n) * 128.0f;
    v = 640.0f;
    w = 128.0f;
    h = 128.0f;
    pivotX = 64.0f;
    pivotY = 64.0f;
}

void OjamaFallEffDraw::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !view || !view->pushFieldTransform(0.0f, 0.0f)) return;
    g->setBlendMode(2);
    g->setAlpha(alpha < 0.0f ? 0.0f : alpha);
    g->setTexture(texture);
    const float left = x - pivotX * sizeScale, top = y - pivotY * sizeScale;
    g->drawTexRectCorners(left, top, left + w * sizeScale, top + h * sizeScale, 0.0f, u, v, w, h);
    // The drawing state is shared, so texture, alpha and blend mode are put back for the next
    // drawer.
    g->setTexture(nullptr);
    g->setAlpha(1.0f);
    g->setBlendMode(1);
    g->popMatrix(1);
}

} // namespace Nubi::P2P
