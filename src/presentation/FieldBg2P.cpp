/*
 * Paints a field's background in the field's own space, from the picture up to the frame. A warp
 * switch picks between a flat quad and a strip bent along warpX, which refreshWarp() must fill
 * before anything bent is emitted. The drawing helpers expect the field transform to be pushed
 * already, as draw() does. drawMask() and clipToField() are two ways to hold later drawing inside
 * the field; the second refuses a warped one.
 */
#include "presentation/FieldBg2P.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"
#include "rules/NubiFieldBase.h"

#include <cmath>

namespace Nubi::P2P {

// 0x7FFF gives white and 0x001F pure red; bit 15 is ignored.
void setColour555(Graphic_if& g, uint16_t c)
{
    g.setColor((c & 31) / 31.0f, ((c >> 5) & 31) / 31.0f, ((c >> 10) & 31) / 31.0f);
}

FieldBg2P::FieldBg2P(NubiField2P* field) : DrawList::Obj(field, field->getScreenSide()), owner(field)
{
    layer = kLayer;
}

// Folds the angle to m, its distance from the nearest half turn, so front and back give the same
// level. m = 0 gives 49152 / 8192 = 6, m = 0x2000 gives 24576 / 8192 = 3, and a quarter turn, m =
// 0x4000, gives 0. The division truncates, so 6 occurs only at exactly 0 or 0x8000.
int FieldBg2P::getBevelLevel(uint16_t a)
{
    const int folded = a & 0x7FFF;
    const int m = folded < 0x8000 - folded ? folded : 0x8000 - folded;
    return (49152 - 3 * m) / 8192;
}

// Subtracting a quarter turn wraps in 16 bits, so the sign test is true for 0x4000 to 0xBFFF:
// 0x8000 becomes 0x4000 and passes, while 0 becomes 0xC000, which is negative, and fails.
bool FieldBg2P::showsBack(uint16_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a - 0x4000)) >= 0; }

void FieldBg2P::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !nubi2PScene || !nubi2PScene->isDisplayPauseOff()) return;
    if (!owner->pushFieldTransform(0.0f, 0.0f)) return;
    // From here on the transform is on the matrix stack, so a new early return must pop it first.
    drawCounter = 0.0f;
    drawImage(*g);
    drawDecoration(*g);
    drawFrame(*g);
    g->popMatrix(1);
}

void FieldBg2P::promiseCovers()
{
    Graphic_if* g = presentGfx();
    // As draw() goes: shown, with its picture drawn flat (the warped strip moves its rows).
    if (!g || !nubi2PScene || !nubi2PScene->isDisplayPauseOff() || warp || !owner->isDrawable()) return;
    const ResTex* picture = nubi2PScene->getTextureSlot(owner->playerIndex);
    if (!picture || picture->texture.name == 0 || !picture->texture.opaque) return;
    owner->pushFieldMatrix(*g, 0.0f, 0.0f);
    g->promiseCover(this, 0.0f, 0.0f, owner->size.x, owner->size.y);
    g->popMatrix(1);
}

void FieldBg2P::drawImage(Graphic_if& g)
{
    if (!warp) {
        drawFlatImage(g);
        return;
    }
    g.setTexture(nubi2PScene ? nubi2PScene->getTextureSlot(owner->playerIndex) : nullptr);
    setColour555(g, colour);
    // Both the strip and its bevel read warpX, so it is refreshed before either. No pulse is drawn
    // on this path.
    refreshWarp();
    drawWarpedImage(g);
    drawWarpedBevel(g);
    g.setColor(1.0f, 1.0f, 1.0f);
    g.setAlpha(1.0f);
}

void FieldBg2P::drawFlatImage(Graphic_if& g)
{
    g.setTexture(nubi2PScene ? nubi2PScene->getTextureSlot(owner->playerIndex) : nullptr);
    setColour555(g, colour);
    const float u0 = flipX ? 400.0f : 0.0f, u1 = flipX ? 0.0f : 400.0f;
    const float v0 = flipY ? 720.0f : 0.0f, v1 = flipY ? 0.0f : 720.0f;
    // The picture always spans 400 x 720 texels; the smaller fields of the 8-player layout
    // squeeze it into their own size.
    const float w = owner->size.x, h = owner->size.y;
    g.beginCover(this);
    g.begin(1);
    g.texCoord(u0, v0);
    // Raw vertices run down the field as negative y; drawRect, emitTexQuad and clipToRect are
    // given y as a positive distance from the top.
    g.vertex(0.0f, 0.0f, 0.0f);
    g.texCoord(u1, v0);
    g.vertex(w, 0.0f, 0.0f);
    g.texCoord(u0, v1);
    g.vertex(0.0f, -h, 0.0f);
    g.texCoord(u1, v1);
    g.vertex(w, -h, 0.0f);
    g.end();
    g.endCover();
    drawCounter += 1.0f;
    // Switching the pulse off clears its level but keeps the step's sign: after a stop while
    // fading, the next start spends one draw at 0 while drawPulse() turns the step round.
    if (pulseOn) drawPulse(g, 0.0f, 0.0f, w, h);
    else pulseLevel = 0.0f;
    drawBevel(g);
    g.setColor(1.0f, 1.0f, 1.0f);
    g.setAlpha(1.0f);
}

void FieldBg2P::refreshWarp()
{
    constexpr int kFirstRow = 3, kKeyRows = 12;
    Field::NubiFieldBase* field = owner->getField();
    const float cell = owner->cellSize.x;
    // Row offsets count in cells: an offset of 0.5 with 60-pixel cells puts 30 in the key row.
    for (int k = 0; k < kKeyRows; ++k) warpX[3 * k] = field ? field->getRowOffset(kFirstRow + k) * cell : 0.0f;
    // Runs after the key rows are filled, as each gap reads the key after it. Between keys 0 and
    // 30 the two rows get 9.9 and 19.8.
    for (int k = 0; k + 1 < kKeyRows; ++k) {
        const float a = warpX[3 * k], b = warpX[3 * k + 3];
        warpX[3 * k + 1] = a + (b - a) * 0.33f;
        warpX[3 * k + 2] = a + (b - a) * 0.66f;
    }
    // The last key sits at index 33; 34 to 36 have no key below to blend towards.
    for (int j = 3 * (kKeyRows - 1) + 1; j < kWarpRows; ++j) warpX[j] = warpX[3 * (kKeyRows - 1)];
}

void FieldBg2P::emitWarpStrip(Graphic_if& g, float z, bool textured)
{
    const float w = owner->size.x, h = owner->size.y;
    // 37 rows bound 36 bands: a 720-pixel field gets rows 20 pixels and 20 texels apart, three
    // bands to each of 12 cell rows.
    const float rowHeight = h / static_cast<float>(kWarpRows - 1);
    const float texelsPerRow = 720.0f / static_cast<float>(kWarpRows - 1);
    const float u0 = flipX ? 400.0f : 0.0f, u1 = flipX ? 0.0f : 400.0f;
    g.begin(1);
    for (int j = 0; j < kWarpRows; ++j) {
        const float y = static_cast<float>(j) * rowHeight;
        const float v = flipY ? 720.0f - static_cast<float>(j) * texelsPerRow : static_cast<float>(j) * texelsPerRow;
        if (textured) g.texCoord(u0, v);
        g.vertex(warpX[j], -y, z);
        if (textured) g.texCoord(u1, v);
        g.vertex(warpX[j] + w, -y, z);
    }
    g.end();
}

void FieldBg2P::drawWarpedImage(Graphic_if& g)
{
    emitWarpStrip(g, 0.0f, true);
    drawCounter += 1.0f;
}

void FieldBg2P::emitWarpBar(Graphic_if& g, float dx)
{
    const float rowHeight = owner->size.y / static_cast<float>(kWarpRows - 1);
    g.begin(1);
    for (int j = 0; j < kWarpRows; ++j) {
        const float y = static_cast<float>(j) * rowHeight;
        g.vertex(warpX[j] + dx, -y, 0.0f);
        g.vertex(warpX[j] + dx + 2.0f, -y, 0.0f);
    }
    g.end();
}

void FieldBg2P::drawWarpedBevel(Graphic_if& g)
{
    const int level = getBevelLevel(owner->turnAngle);
    if (level == 0) return;
    const bool back = showsBack(owner->turnAngle);
    const float light = back ? 0.0f : 1.0f, dark = back ? 1.0f : 0.0f;
    const float w = owner->size.x;
    g.setTexture(nullptr);
    g.setAlpha(level / 31.0f);
    const float h = owner->size.y;
    g.setColor(light, light, light);
    emitWarpBar(g, 0.0f);
    beginQuadBatch(g);
    emitTexQuad(g, warpX[0], 0.0f, 0.0f, w, 2.0f, 0, 0, 0, 0);
    endQuadBatch(g);
    g.setColor(dark, dark, dark);
    emitWarpBar(g, w - 2.0f);
    beginQuadBatch(g);
    emitTexQuad(g, warpX[kWarpRows - 1], h - 2.0f, 0.0f, w, 2.0f, 0, 0, 0, 0);
    endQuadBatch(g);
    g.setAlpha(1.0f);
    drawCounter += 1.0f;
}

void FieldBg2P::drawPulse(Graphic_if& g, float x, float y, float width, float height)
{
    // Advances once per draw, so the pace follows the number of draws, not time. With the initial
    // step of a third, the level climbs from 0 to 12 in about 36 draws and falls back in as many;
    // clamping at each turn keeps it in range.
    pulseLevel += pulseStep;
    if (pulseLevel >= 12.0f) {
        pulseLevel = 12.0f;
        pulseStep = -pulseStep;
    } else if (pulseLevel <= 0.0f) {
        pulseLevel = 0.0f;
        pulseStep = -pulseStep;
    }
    g.setTexture(nullptr);
    setColour555(g, pulseColour);
    g.setAlpha(static_cast<float>(static_cast<int>(pulseLevel)) / 31.0f);
    g.drawRect(x, y, 0.0f, width, height);
    g.setAlpha(1.0f);
    drawCounter += 1.0f;
}

void FieldBg2P::drawBevel(Graphic_if& g)
{
    const int level = getBevelLevel(owner->turnAngle);
    if (level == 0) return;
    const bool back = showsBack(owner->turnAngle);
    // Seen from the front, top and left are light and bottom and right dark; the back swaps them.
    const float light = back ? 0.0f : 1.0f, dark = back ? 1.0f : 0.0f;
    g.setTexture(nullptr);
    g.setAlpha(level / 31.0f);
    const float w = owner->size.x, h = owner->size.y;
    beginQuadBatch(g);
    g.setColor(light, light, light);
    emitTexQuad(g, 0.0f, 0.0f, 0.0f, w, 2.0f, 0, 0, 0, 0);
    emitTexQuad(g, 0.0f, 0.0f, 0.0f, 2.0f, h, 0, 0, 0, 0);
    g.setColor(dark, dark, dark);
    emitTexQuad(g, 0.0f, h - 2.0f, 0.0f, w, 2.0f, 0, 0, 0, 0);
    emitTexQuad(g, w - 2.0f, 0.0f, 0.0f, 2.0f, h, 0, 0, 0, 0);
    endQuadBatch(g);
    g.setAlpha(1.0f);
    drawCounter += 1.0f;
}

void FieldBg2P::drawDecoration(Graphic_if& g)
{
    ResTex* texture = nubi2PScene ? nubi2PScene->getTextureSlot(20) : nullptr;
    if (!showFrame || !texture) return;
    const Vec2f d = owner->getDecorationOffset();
    g.setTexture(texture);
    g.setColor(1.0f, 1.0f, 1.0f);
    struct Piece {
        float y, h, v, vh;
    };
    static constexpr Piece kPieces[3] = {{0, 48, 340, 48}, {48, 628, 388, 52}, {676, 48, 440, 48}};
    const auto emit = [&](const Piece& p) {
        beginQuadBatch(g);
        emitTexQuad(g, d.x, d.y + p.y, 0.0f, 400.0f, p.h, 4.0f, p.v, 400.0f, p.vh);
        endQuadBatch(g);
    };
    drawCounter += 1.0f;
    // The middle piece is clear but for a few columns, and it spans most of the field: drawn
    // through the scissor over those columns alone it costs a fraction of its area. Its ends
    // sample the pieces above and below too, so a band at each end is drawn whole. Only the
    // sheet's first level is read: with more levels the piece is drawn whole.
    const Piece& middle = kPieces[1];
    const ResTex::ColumnRuns& ink = nubi2PScene->decorationInk(4, static_cast<int>(middle.v), 400, static_cast<int>(middle.vh));
    // One and a half texels of the stretched piece: 1.5 * 628 / 52 is 18.1, rounded up to 19
    // pixels.
    const float edge = std::ceil(1.5f * middle.h / middle.vh);
    // The clip is tested last, so when this branch is skipped the scissor already holds the top
    // band for the first emit below.
    if (!g.cutsEnabled() || ink.count < 0 || texture->texture.mipLevels != 1 || !g.clipToRect(d.x, d.y + middle.y, 400.0f, edge)) {
        g.setScissorFull();
        for (const Piece& p : kPieces) emit(p);
        return;
    }
    emit(middle);
    g.clipToRect(d.x, d.y + middle.y + middle.h - edge, 400.0f, edge);
    emit(middle);
    // A pixel samples the two texels nearest its centre: two columns to spare on each side.
    for (int i = 0; i < ink.count; ++i) {
        // The runs count in sheet columns and the piece starts at column 4. A run from 10 to 14
        // gives left 4 and width 8.
        const float left = static_cast<float>(ink.runs[i][0] - 4 - 2);
        g.clipToRect(d.x + left, d.y + middle.y + edge, static_cast<float>(ink.runs[i][1] - ink.runs[i][0] + 4),
                     middle.h - 2.0f * edge);
        emit(middle);
    }
    g.setScissorFull();
    emit(kPieces[0]);
    emit(kPieces[2]);
}

void FieldBg2P::drawFrame(Graphic_if& g)
{
    if (!showFrame) return;
    drawFramePieces(g, nubi2PScene ? nubi2PScene->getTextureSlot(owner->playerIndex + 23) : nullptr);
}

void FieldBg2P::drawFramePieces(Graphic_if& g, ResTex* texture)
{
    if (!texture) return;
    const Vec2f d = owner->getDecorationOffset();
    const bool odd = (owner->displayPosition & 1) != 0;
    struct Piece {
        float x, y, u, v, w, h, oddU, oddV;
    };
    // The side pieces meet at 356 and end at 720, the height of a full-size field. An odd position
    // changes only the sheet cell read; place and size stay.
    static constexpr Piece kPieces[6] = {
        {-18, -52, 4, 4, 440, 52, 4, 140},     {-18, 720, 4, 64, 440, 68, 4, 200},
        {-20, 0, 448, 4, 20, 356, 508, 4},     {400, 0, 476, 4, 24, 356, 536, 4},
        {-20, 356, 568, 4, 20, 364, 628, 4},   {400, 356, 596, 4, 24, 364, 656, 4},
    };
    g.setTexture(texture);
    g.setColor(1.0f, 1.0f, 1.0f);
    beginQuadBatch(g);
    for (const Piece& p : kPieces)
        emitTexQuad(g, d.x + p.x, d.y + p.y, 0.0f, p.w, p.h, odd ? p.oddU : p.u, odd ? p.oddV : p.v, p.w, p.h);
    endQuadBatch(g);
    drawCounter += 1.0f;
}

bool FieldBg2P::clipToField()
{
    Graphic_if* g = presentGfx();
    return g && !warp && g->clipToRect(0.0f, 0.0f, owner->size.x, owner->size.y);
}

void FieldBg2P::drawMask(float z)
{
    Graphic_if* g = presentGfx();
    if (!g) return;
    g->setDepthTest(true, true, 1);
    // An alpha test could reject pixels drawn at alpha 0, and their depth with them.
    g->setAlphaTest(false, 0);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setTexture(nullptr);
    g->setAlpha(0.0f);
    // Only the depth matters: at alpha 0 the colour would come out unchanged, so the colour
    // writes (a blended read and write of every field pixel) are left out.
    g->setColorWriteMask(false, false, false, false);
    // A warped picture bends the field with it: the pieces stay inside the bent rows.
    if (warp) {
        // Refreshed here too, so the mask does not depend on the picture having been drawn first.
        refreshWarp();
        emitWarpStrip(*g, z, false);
    } else {
        g->drawRect(0.0f, 0.0f, z, owner->size.x, owner->size.y);
    }
    g->setColorWriteMask(true, true, true, true);
    g->setAlpha(1.0f);
    // These are fixed values, not the ones found on entry: callers go on with depth and alpha
    // tests on.
    g->setDepthTest(true, false, 7);
    g->setAlphaTest(true, 0);
}

} // namespace Nubi::P2P
