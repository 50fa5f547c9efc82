#include "presentation/cBgBase.h"

#include "graphic/Graphic.h"
#include "match/NubiManager.h"
#include "presentation/Layout8PCells.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P8P {

cBgBase::cBgBase(TaskBase* owner, ResTex* frameTexture) : DrawList::Obj(owner, 0), texture(frameTexture) { layer = kLayer; }

void cBgBase::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !texture) return;
    g->setBlendMode(1);
    g->setAlpha(1.0f);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setTexture(texture);
    drawPieces(*g, occupiedPlaces());
}

uint32_t cBgBase::occupiedPlaces()
{
    if (!managerInstance) return 0xF;
    uint32_t places = 0;
    for (int p = 0; p < managerInstance->getPlayerCount(); ++p)
        if (managerInstance->getPlayer(p)) places |= 1u << (managerInstance->getPosition(p) & 3);
    return places;
}

void cBgBase::drawPieces(Graphic_if& g, uint32_t places)
{
    P2P::beginQuadBatch(g);
    for (int i = 0; i < Layout8PCells::kPositions; ++i) {
        if (!(places & (1u << i))) continue;
        const Vec2f o = Layout8PCells::fieldOrigin(i);
        for (int piece = 0; piece < 3; ++piece) {
            const Cell8P c = Layout8PCells::framePiece(i, piece);
            const Vec2f at = Layout8PCells::framePieceOffset(piece);
            const Vec2f size = Layout8PCells::framePieceSize(piece);
            P2P::emitTexQuad(g, o.x + at.x, o.y + at.y, 0.0f, size.x, size.y, c.u, c.v, c.w, c.h);
        }
    }
    P2P::endQuadBatch(g);
}

} // namespace Nubi::P8P
