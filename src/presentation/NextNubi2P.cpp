#include "presentation/NextNubi2P.h"

#include "graphic/Graphic.h"
#include "match/Player.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"
#include "rules/Next.h"
#include "runtime/SceneId.h"

namespace Nubi::P2P {

// Slot points of the left and the right field; the slot before piece 0 is full size too.
const NextLayout NextNubi2P::kLayout = {
    {{{479, -192}, {479, 64}, {518, 183}, {518, 384}}, {{-81, -192}, {-81, 64}, {-132, 183}, {-132, 384}}},
    {100, 100, 80, 80},
    64.0f,
    60.0f,
    4.0f,
    0.3f,
    -5,
};

// The window of a field on the left and of one on the right, in field pixels: the back
// clips the pieces to the window (a piece of two cells' width in the first slot reaches past
// its left edge and is cut there), the front frames them; the third piece waits below it.
const NextNubi2P::WindowRect NextNubi2P::kWindowParts[2][2] = {
    {{422.0f, -22.0f, 332.0f, 4.0f, 156.0f, 304.0f}, {426.0f, -22.0f, 4.0f, 4.0f, 156.0f, 304.0f}},
    {{-176.0f, -22.0f, 496.0f, 4.0f, 156.0f, 304.0f}, {-176.0f, -22.0f, 168.0f, 4.0f, 156.0f, 304.0f}},
};

NextNubi2P::NextNubi2P(NubiField2P* field, const NextLayout& table)
    : DrawList::Obj(field, field->getScreenSide()), owner(field), layout(table), depth(table.depth)
{
    layer = kLayer;
}

NextNubi2P::Placement NextNubi2P::placement(int i, float b, int position, int blobClass, float ox, float oy,
                                            const NextLayout& l)
{
    if (i < 0 || i >= kCount) i = 0;
    const auto& p = l.slots[position & 1];
    const float before = l.scales[i], own = l.scales[i + 1];
    const float scale = ((before - own) * b + own) / 100.0f;
    float x = (p[i][0] - p[i + 1][0]) * b + p[i + 1][0] + ox - l.cellWidth * 0.5f * scale;
    if (blobClass >= 3) x -= l.cellWidth * 0.5f;
    const float y = (p[i][1] - p[i + 1][1]) * b + p[i + 1][1] + oy;
    return {x, y, scale};
}

void NextNubi2P::draw()
{
    Graphic_if* gp = presentGfx();
    if (!gp || !nubi2PScene || !owner->getPlayer() || !nubi2PScene->isDisplayPauseOff() || !owner->isDrawable()) return;
    Graphic_if& g = *gp;
    g.setBlendMode(1);
    g.setAlpha(1.0f);
    g.setColor(1.0f, 1.0f, 1.0f);
    g.pushMatrix();
    g.translate(owner->localScale.x * owner->offset.x + owner->origin.x + owner->localOffset.x,
                -(owner->localScale.y * owner->offset.y + owner->origin.y + owner->localOffset.y), owner->depth);
    g.scale(owner->localScale.x * owner->scale.x, owner->localScale.y * owner->scale.y, 1.0f);
    depth = layout.depth;
    drawWindowPart(g, true);
    if (!(nubi2PScene->isFieldHiddenByPause() && nubi2PScene->getMatchKind() != MatchKind::Replay)) drawQueue(g);
    g.setDepthTest(false, false, 1);
    drawWindowPart(g, false);
    g.popMatrix(1);
}

void NextNubi2P::drawQueue(Graphic_if& g)
{
    Player::NubiPlayerBase* player = owner->getMatchPlayer();
    Next::IBase* queue = player ? player->getNextQueue() : nullptr;
    if (!queue) return;
    const float b = queue->getShiftProgress();
    g.setTexture(owner->getPieceTexture());
    const Vec2f d = owner->getDecorationOffset();
    // Shadows and pieces of all three slots go out as one draw (the colour is per vertex).
    beginQuadBatch(g);
    for (int i = 0; i < kCount; ++i) {
        const NextPiece& piece = queue->followingPiece(i);
        const Placement p =
            placement(i, b, owner->displayPosition, static_cast<int>(piece.shape >> 8), offsetX, offsetY, layout);
        drawPiece(g, piece, d.x + p.x, d.y + p.y, p.scale);
    }
    endQuadBatch(g);
}

void NextNubi2P::drawPiece(Graphic_if& g, const NextPiece& piece, float x, float y, float scale)
{
    const SpriteCell* cells = owner->getPieceCells();
    const float z = static_cast<float>(depth), shadow = layout.shadowOffset;
    g.setColor(0.0f, 0.0f, 0.0f);
    g.setAlpha(layout.shadowAlpha);
    drawPieceByCode(g, cells, piece, x + shadow, y + shadow, z, layout.cellWidth, layout.cellHeight, scale, scale, 0, 0,
                    false);
    g.setAlpha(1.0f);
    g.setColor(1.0f, 1.0f, 1.0f);
    drawPieceByCode(g, cells, piece, x, y, z, layout.cellWidth, layout.cellHeight, scale, scale, 0, 0, false);
}

NextNubi2P::WindowRect NextNubi2P::windowRect(int displayPosition, bool back)
{
    return kWindowParts[displayPosition & 1][back ? 0 : 1];
}

void NextNubi2P::drawWindowPart(Graphic_if& g, bool back)
{
    if (!nubi2PScene->hasStageBackground()) return;
    ResTex* texture = nubi2PScene->getTextureSlot(owner->playerIndex + 37);
    if (!texture) return;
    const WindowRect r = windowRect(owner->displayPosition, back);
    const Vec2f d = owner->getDecorationOffset();
    g.setTexture(texture);
    if (back) {
        g.setDepthTest(true, true, 1);
        g.setAlphaTest(true, 0);
    }
    g.drawTexRect(d.x + offsetX + r.x, d.y + offsetY + r.y, static_cast<float>(depth), r.u, r.v, r.width, r.height);
    if (back) {
        g.setDepthTest(true, false, 7);
        g.setAlphaTest(false, 0);
    }
}

} // namespace Nubi::P2P
