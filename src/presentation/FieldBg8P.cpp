#include "presentation/FieldBg8P.h"

#include "graphic/Graphic.h"
#include "presentation/Layout8PCells.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P8P {

void FieldBg8P::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !owner->pushFieldTransform(0.0f, 0.0f)) return;
    drawCounter = 0.0f;
    drawFlatImage(*g);  // the smaller fields never warp
    drawPanel(*g);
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
