#include "presentation/cBgBase.h"

#include "graphic/Graphic.h"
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
    drawPieces(*g);
}

void cBgBase::drawPieces(Graphic_if& g, uint32_t places)
{
    // The tops and bottoms show their texels one to one and the side bars stretch theirs:
    // drawn apart, the first batch reads its texels without filtering, which the software
    // rasteriser does at a fraction of the cost. No two pieces share a pixel, so the order
    // changes nothing on the screen.
    struct Batch {
        int count;
        int pieces[2];
    };
    static constexpr Batch kBatches[2] = {{2, {0, 2}}, {1, {1, 0}}};
    for (const Batch& batch : kBatches) {
        P2P::beginQuadBatch(g);
        for (int i = 0; i < Layout8PCells::kPositions; ++i) {
            if (!(places & (1u << i))) continue;
            const Vec2f o = Layout8PCells::fieldOrigin(i);
            for (int k = 0; k < batch.count; ++k) {
                const int piece = batch.pieces[k];
                const Cell8P c = Layout8PCells::framePiece(i, piece);
                const Vec2f at = Layout8PCells::framePieceOffset(piece);
                const Vec2f size = Layout8PCells::framePieceSize(piece);
                P2P::emitTexQuad(g, o.x + at.x, o.y + at.y, 0.0f, size.x, size.y, c.u, c.v, c.w, c.h);
            }
        }
        P2P::endQuadBatch(g);
    }
}

} // namespace Nubi::P8P
