#include "presentation/FieldNubi2P.h"

#include "graphic/Graphic.h"
#include "match/NubiManager.h"
#include "match/Operate.h"
#include "match/Player.h"
#include "presentation/FieldBg2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"
#include "rules/BlazeField.h"
#include "rules/FieldCell.h"
#include "rules/NubiFieldBase.h"
#include "rules/NubiObjBase.h"
#include "rules/PairObj.h"
#include "rules/RuleRecord.h"
#include "rules/ScriptHook.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// [SECTION] animation counters
// [SECTION] the column pass
// [SECTION] falling piece, marks and free objects

namespace Nubi::P2P {

namespace {

// One per program: the views of both fields build their records here in turn.
FieldNubi2P::Record sharedRecords[FieldNubi2P::kRecords];

constexpr uint32_t kGuideOption = 0x400;
// The piece cells that step by the big frame step, and the first of the cells that never move.
constexpr int kBigFrames = 164;
constexpr int kStillCells = 175;

// Where an object's single quad is drawn from (cells, before its offset): where it is now
// while it erases (state 4), else where it shows.
Vec2f quadPosition(const ::Nubi::Obj::NubiObjBase& o)
{
    const auto& at = o.getState() == 4 ? o.getPosition() : o.getDrawPosition();
    return {at.x, at.y};
}

} // namespace

const LossMarkSequence::Step LossMarkSequence::kTable[kSteps] = {
    {0, 40, false}, {1, 4, true},  {2, 8, true},  {1, 4, true},  {0, 2, false}, {1, 2, false}, {2, 2, false},
    {3, 2, false},  {4, 2, false}, {4, 2, true},  {3, 2, true},  {2, 2, true},  {1, 2, true},
};

void LossMarkSequence::advance(float frames)
{
    timer += frames;
    // A step ends when its duration is reached; the next one starts afresh from 0, so a
    // frame step that overshoots is not carried over (the animation counts drawn frames,
    // not time, and never skips a step).
    if (timer >= static_cast<float>(kTable[step].frames)) {
        timer = 0.0f;
        step = (step + 1) % kSteps;
    }
}

int FieldNubi2P::blazeSeconds(uint32_t frames)
{
    const int seconds = static_cast<int>((frames + 59) / 60) - 1;
    return seconds < 0 ? 0 : seconds;
}

float FieldNubi2P::pulseAt(uint32_t f)
{
    static constexpr int kTriangle[16] = {4, 8, 12, 16, 20, 24, 28, 32, 32, 28, 24, 20, 16, 12, 8, 4};
    return static_cast<float>(kTriangle[f % 16] * 4) / 255.0f;
}

FieldNubi2P::FieldNubi2P(NubiField2P* field) : DrawList::Obj(field, field->getScreenSide()), owner(field)
{
    layer = kLayer;
    std::memset(sharedRecords, 0, sizeof sharedRecords);
}

FieldNubi2P::Record* FieldNubi2P::getSharedRecord(int index)
{
    return index >= 0 && index < kRecords ? &sharedRecords[index] : nullptr;
}

void FieldNubi2P::updateFrame()
{
    frame = nubi2PScene ? nubi2PScene->getFrameCounter() : 0;
    linksOn = 1;
    smallFrameStep = bigFrameStep = 0.0f;
    pulse = pulseAt(frame);
    if (pieceDrawState.skinId == kAnimatedSkin) {
        const float f = static_cast<float>(static_cast<int>(static_cast<float>(frame) * 0.125f) & 3);
        linksOn = 0;
        smallFrameStep = 72.0f * f;
        bigFrameStep = 136.0f * f;
    }
    Manager* manager = nubi2PScene ? nubi2PScene->getManager() : nullptr;
    marks.advance(manager ? manager->getSpeedFactor() : 1.0f);
}

bool FieldNubi2P::beginDraw()
{
    if (!nubi2PScene) return false;
    if (nubi2PScene->isFieldHiddenByPause() && nubi2PScene->getMatchKind() != MatchKind::Replay) return false;
    if (!nubi2PScene->isDisplayPauseOff()) return false;
    return owner->pushFieldTransform(owner->getLayoutType() == 2 ? 0.0f : 1.0f, 0.0f);
}

void FieldNubi2P::draw()
{
    Graphic_if* gp = presentGfx();
    FieldBg2P* background = owner->getBackground();
    if (!gp || !background) return;
    Graphic_if& g = *gp;
    updateFrame();
    Field::NubiFieldBase* field = owner->getField();
    if (!field) return;
    if (!beginDraw()) return;
    const bool masked = drawListDepth[layer] != drawListDepth[FieldBg2P::kLayer];
    // An upright, unbent field is cut out by the scissor, at no cost; a turned or bent one by
    // two passes over its area in the depth buffer (marking it, then lowering it again).
    const bool clipped = masked && background->clipToField();
    if (masked && !clipped) background->drawMask(0.0f);
    ++drawCounter;
    g.setTexture(owner->getPieceTexture());
    // Pieces show only where the mask marked the field. The mask and the pieces lie in one
    // plane, but their depths come from different triangles and need not match to the last
    // bit, so the test is greater-or-equal rather than equal: outside the mask the cleared
    // depth is farther and the pieces fail there all the same. Under the scissor no depth
    // test is needed.
    const auto maskTest = [&](bool write) {
        if (clipped) g.setDepthTest(false, false, 1);
        else g.setDepthTest(true, write, 7);
    };
    maskTest(true);
    if (guideOn) {
        // The shadows lie behind the blobs drawn after them: they are kept to the field by the
        // mask but write no depth, or the blobs would fail the test where a shadow lies.
        maskTest(false);
        drawDropTrails(g, *field);
        drawFallingPiece(g, *field, true);
        maskTest(true);
    }
    drawMarks(g, *field);
    drawColumns(g, *field, (field->ruleFlags() & 0x20000u) != 0);
    drawFallingPiece(g, *field, false);
    if (clipped) {
        g.setScissorFull();
    } else if (masked) {
        background->drawMask(-200.0f);
        g.setTexture(owner->getPieceTexture());
    }
    g.popMatrix(1);
    g.setDepthTest(false, false, 1);
    drawFreeObjects(g, *field);
}

void FieldNubi2P::drawColumns(Graphic_if& g, Field::NubiFieldBase& field, bool sliced)
{
    drawCount_ = 0;
    const int width = field.getStoredWidth();
    for (int c = 1; c <= width - 2; ++c) {
        const float yOffset = field.getColumnOffset(c);
        ::Nubi::Obj::NubiObjBase* const* list = field.getDrawList(c);
        const int count = list ? field.getDrawCount(c) : 0;
        for (int i = 0; i < count; ++i) {
            ::Nubi::Obj::NubiObjBase* o = list[i];
            if (!o) continue;
            const float xOffset = owner->columnStart + field.getRowOffset(o->getRow());
            if (!sliced) {
                buildQuadRecord(field, *o, c, xOffset, yOffset);
                continue;
            }
            // Kinds 24 to 43 belong to other views under the Blaze rule.
            if (o->getKind() >= 24 && o->getKind() <= 43) continue;
            buildSliceRecord(field, *o, c, xOffset, yOffset);
        }
    }
    drawRecords(g, sliced);
}

float FieldNubi2P::animationStep(int base, int cell, float smallStep, float bigStep)
{
    if (base >= kStillCells) return 0.0f;
    if (base >= kBigFrames) return cell < kStillCells ? bigStep : 0.0f;
    return smallStep;
}

bool FieldNubi2P::resolveCell(Field::NubiFieldBase& field, ::Nubi::Obj::NubiObjBase& o, int column, float yOffset,
                              const SpriteCell*& cell, float& animation, uint8_t& mask, bool& links) const
{
    int sprite = o.getSprite();
    links = linksOn != 0;
    bool big = false;
    animation = 0.0f;
    mask = 0;
    // Blaze fields sway more, so their links hold over a larger height difference.
    const float tolerance = (field.ruleFlags() & 0x20000u) != 0 ? 1.5f : 1.0f;
    const int base = sprite;
    if (o.canConnect()) {
        if (sprite >= kBigFrames && sprite < kStillCells) {
            big = true;
            links = true;
        }
        if (links) {
            mask = o.getLinks() & 0x0F;
            if (!big) {
                const int row = o.getRow();
                const float myTop = o.getDrawPosition().y + yOffset;
                for (int side = 0; side < 2; ++side) {
                    const int neighbourColumn = side == 0 ? column + 1 : column - 1;
                    const uint8_t bit = side == 0 ? kLinkRight : kLinkLeft;
                    FieldCell* neighbour = field.cellAt(neighbourColumn, row);
                    ::Nubi::Obj::NubiObjBase* n = neighbour ? neighbour->object : nullptr;
                    if (!n) continue;
                    const float dy = field.getColumnOffset(neighbourColumn) + n->getDrawPosition().y - myTop;
                    if (!keepsSideLink(dy, tolerance)) mask &= static_cast<uint8_t>(~bit);
                }
            }
            sprite += mask;
        }
        animation = animationStep(base, sprite, smallFrameStep, bigFrameStep);
    }
    cell = pieceCell(owner->getPieceCells(), sprite);
    return cell != nullptr;
}

void FieldNubi2P::buildQuadRecord(Field::NubiFieldBase& field, ::Nubi::Obj::NubiObjBase& o, int column, float xOffset,
                                  float yOffset)
{
    if (o.getAlpha() == 0) return;
    Record* r = getSharedRecord(o.getCellIndex());
    if (!r || drawCount_ >= kRecords) return;
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    const SpriteCell* cell = nullptr;
    float animation = 0.0f;
    uint8_t mask = 0;
    bool links = false;
    if (!resolveCell(field, o, column, yOffset, cell, animation, mask, links)) return;
    const bool linkable = o.canConnect();
    const Vec2f scale{o.getScale().x, o.getScale().y};
    // An erasing blob moves its position to its centre and keeps its offset there (its
    // shown position follows in x only): drawn from where it is less its offset, the quad
    // stays over its cell as the blob blinks and pops.
    const Vec2f at = quadPosition(o);
    const float left = (at.x + xOffset - o.getPivot().x) * cw;
    const float top = (at.y + yOffset - o.getPivot().y) * ch;
    const float right = left + scale.x * cw, bottom = top + scale.y * ch;
    const float u = cell->u + animation;
    r->brightness = o.isMarked() ? pulse : 0.0f;
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {u, u + cell->width, u, u + cell->width};
    const float vs[4] = {cell->v, cell->v, cell->v + cell->height, cell->v + cell->height};
    for (int i = 0; i < 4; ++i) {
        r->x[i] = xs[i];
        r->y[i] = ys[i];
        r->u[i] = us[i];
        r->v[i] = vs[i];
    }
    if (links && linkable) {
        const int index = o.getCellIndex();
        Record* below = getSharedRecord(index + 8);
        if ((mask & kLinkDown) && below && (below->x[0] != 0.0f || below->x[1] != 0.0f)) {
            r->x[2] = below->x[0];
            r->y[2] = below->y[0];
            r->x[3] = below->x[1];
            r->y[3] = below->y[1];
        }
        FieldCell* rightCell = field.cellAt(column + 1, o.getRow());
        ::Nubi::Obj::NubiObjBase* n = rightCell ? rightCell->object : nullptr;
        if ((mask & kLinkRight) && n) {
            const Vec2f nAt = quadPosition(*n);
            const float nLeft = (nAt.x + xOffset - n->getPivot().x) * cw;
            const float nTop = (field.getColumnOffset(column + 1) + nAt.y - n->getPivot().y) * ch;
            const float gap = (nLeft - r->x[1]) * 0.5f;
            if (gap > 0.0f) {
                r->x[1] += gap;
                r->x[3] += gap;
            }
            r->y[1] = (r->y[1] + nTop) * 0.5f;
            r->y[3] = (r->y[3] + nTop + n->getScale().y * ch) * 0.5f;
            if ((mask & kLinkDown) && below) {
                below->x[1] = r->x[3];
                below->y[1] = r->y[3];
            }
        }
        Record* leftRecord = getSharedRecord(index - 1);
        if ((mask & kLinkLeft) && leftRecord) {
            r->y[0] = leftRecord->y[1];
            r->y[2] = leftRecord->y[3];
            if (r->x[0] > leftRecord->x[1]) r->x[0] = leftRecord->x[1];
            if (r->x[2] > leftRecord->x[3]) r->x[2] = leftRecord->x[3];
        }
    }
    drawList_[drawCount_++] = r;
}

void FieldNubi2P::buildSliceBase(Record& r, const SliceInput& in)
{
    const float w3 = in.scaleX * in.cw / 3.0f;
    const float left = (in.x + in.xOffset - in.offsetX) * in.cw;
    const float top = (in.y + in.yOffset - in.offsetY) * in.ch;
    const float bottom = top + in.scaleY * in.ch;
    for (int k = 0; k < 4; ++k) {
        const float x = left + static_cast<float>(k) * w3;
        const float u = in.cellU + in.animation + static_cast<float>(k) * in.cellWidth / 3.0f;
        r.x[2 * k] = x;
        r.y[2 * k] = top;
        r.x[2 * k + 1] = x;
        r.y[2 * k + 1] = bottom;
        r.u[2 * k] = r.u[2 * k + 1] = u;
        r.v[2 * k] = in.cellV;
        r.v[2 * k + 1] = in.cellV + in.cellHeight;
    }
}

void FieldNubi2P::sliceLinkRight(Record& r, float w3, float nLeft, float nTop, float nBottom, Record* below)
{
    const float gap = (nLeft - r.x[6]) * 0.5f;
    if (gap > 0.0f) {
        r.x[6] += gap;
        r.x[7] += gap;
    }
    r.y[6] = (r.y[6] + nTop) * 0.5f;
    r.y[7] = (r.y[7] + nBottom) * 0.5f;
    // The third column takes up half of what the last one was stretched by.
    r.x[4] += (r.x[6] - r.x[4] - w3) * 0.5f;
    r.x[5] += (r.x[7] - r.x[5] - w3) * 0.5f;
    r.y[4] = (r.y[4] + r.y[6]) * 0.5f;
    r.y[5] = (r.y[5] + r.y[7]) * 0.5f;
    if (!below) return;
    for (int k : {2, 3}) {
        below->x[2 * k] = r.x[2 * k + 1];
        below->y[2 * k] = r.y[2 * k + 1];
    }
}

void FieldNubi2P::sliceLinkLeft(Record& r, float w3, const Record& left, Record* below)
{
    r.x[0] = left.x[6];
    r.y[0] = left.y[6];
    r.x[1] = left.x[7];
    r.y[1] = left.y[7];
    r.x[2] += (w3 - (r.x[2] - r.x[0])) * 0.5f;
    r.x[3] += (w3 - (r.x[3] - r.x[1])) * 0.5f;
    r.y[2] = (r.y[2] + r.y[0]) * 0.5f;
    r.y[3] = (r.y[3] + r.y[1]) * 0.5f;
    if (!below) return;
    for (int k : {0, 1}) {
        below->x[2 * k] = r.x[2 * k + 1];
        below->y[2 * k] = r.y[2 * k + 1];
    }
}

void FieldNubi2P::buildSliceRecord(Field::NubiFieldBase& field, ::Nubi::Obj::NubiObjBase& o, int column, float xOffset,
                                   float yOffset)
{
    if (o.getAlpha() == 0) return;
    Record* r = getSharedRecord(o.getCellIndex());
    if (!r || drawCount_ >= kRecords) return;
    const SpriteCell* cell = nullptr;
    float animation = 0.0f;
    uint8_t mask = 0;
    bool links = false;
    if (!resolveCell(field, o, column, yOffset, cell, animation, mask, links)) return;
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    // An object on its way (state 4) is drawn where it is now, else where it shows.
    const auto& at = o.getState() == 4 ? o.getPosition() : o.getDrawPosition();
    const SliceInput in{at.x,        at.y,        o.getPivot().x, o.getPivot().y, o.getDrawScale().x, o.getDrawScale().y,
                        cell->u,     cell->v,     cell->width,    cell->height,   animation,
                        cw,          ch,          xOffset,        yOffset};
    buildSliceBase(*r, in);
    r->brightness = o.isMarked() ? pulse : 0.0f;
    if (links && o.canConnect()) {
        const float w3 = in.scaleX * cw / 3.0f;
        const int index = o.getCellIndex();
        Record* below = getSharedRecord(index + 8);
        // A record never filled (all zero) gives nothing to join to.
        const bool down = (mask & kLinkDown) != 0 && below && (below->x[0] != 0.0f || below->x[6] != 0.0f);
        if (down)
            for (int k = 0; k < 4; ++k) {
                r->x[2 * k + 1] = below->x[2 * k];
                r->y[2 * k + 1] = below->y[2 * k];
            }
        FieldCell* rightCell = field.cellAt(column + 1, o.getRow());
        ::Nubi::Obj::NubiObjBase* n = rightCell ? rightCell->object : nullptr;
        if ((mask & kLinkRight) && n) {
            const Vec2f nAt = quadPosition(*n);
            const float nLeft = (nAt.x + xOffset - n->getPivot().x) * cw;
            const float nTop = (field.getColumnOffset(column + 1) + nAt.y - n->getPivot().y) * ch;
            sliceLinkRight(*r, w3, nLeft, nTop, nTop + n->getDrawScale().y * ch, down ? below : nullptr);
        }
        Record* leftRecord = getSharedRecord(index - 1);
        if ((mask & kLinkLeft) && leftRecord) sliceLinkLeft(*r, w3, *leftRecord, down ? below : nullptr);
    }
    drawList_[drawCount_++] = r;
}

namespace {

// One record's rectangles into the open batch: its quad, or the three slices between
// neighbouring columns.
void emitRecord(Graphic_if& g, const FieldNubi2P::Record& r, bool sliced)
{
    if (!sliced) {
        for (int i = 0; i < 4; ++i) {
            g.rectBatchTexCoord(r.u[i], r.v[i]);
            g.rectBatchVertex(r.x[i], -r.y[i], 0.0f);
        }
        return;
    }
    for (int k = 0; k < 3; ++k) {
        // Top-left, top-right, bottom-left, bottom-right of slice k.
        const int corners[4] = {2 * k, 2 * k + 2, 2 * k + 1, 2 * k + 3};
        for (int i : corners) {
            g.rectBatchTexCoord(r.u[i], r.v[i]);
            g.rectBatchVertex(r.x[i], -r.y[i], 0.0f);
        }
    }
}

} // namespace

void FieldNubi2P::drawRecords(Graphic_if& g, bool sliced)
{
    recordsDrawn = drawCount_;
    if (drawCount_ == 0) return;
    g.setAlpha(1.0f);
    g.setColor(1.0f, 1.0f, 1.0f);
    g.beginRectBatch();
    for (int k = drawCount_ - 1; k >= 0; --k) {
        emitRecord(g, *drawList_[k], sliced);
    }
    g.flush();
    // Flagged blobs glow: their shapes again in white at the pulse's strength.
    bool anyGlow = false;
    for (int k = 0; k < drawCount_ && !anyGlow; ++k) anyGlow = drawList_[k]->brightness > 0.0f;
    if (anyGlow) {
        g.setColorMode(1);
        g.setAlpha(pulse);
        g.beginRectBatch();
        for (int k = drawCount_ - 1; k >= 0; --k) {
            if (drawList_[k]->brightness > 0.0f) emitRecord(g, *drawList_[k], sliced);
        }
        g.flush();
        g.setColorMode(0);
    }
    g.setAlpha(1.0f);
    g.setColor(1.0f, 1.0f, 1.0f);
}

void FieldNubi2P::drawFallingPiece(Graphic_if& g, Field::NubiFieldBase& field, bool shadow)
{
    Player::NubiPlayerBase* player = owner->getMatchPlayer();
    Operate::NubiOperateBase* op = player ? player->getOperator() : nullptr;
    if (!op || !op->isActive()) return;
    beginQuadBatch(g);
    if (shadow) {
        drawPieceBlobs(g, field, *op, true);
    } else {
        drawGuideMarks(g, field, *op);
        if ((field.ruleFlags() & kRuleSteppedFall) != 0) drawPieceBlobs(g, field, *op, false);
        else drawPieceShape(g, field, *op);
    }
    endQuadBatch(g);
}

void FieldNubi2P::drawGuideMarks(Graphic_if& g, Field::NubiFieldBase& field, Operate::NubiOperateBase& op)
{
    // A scripted match (a lesson) shows where the piece lands whatever the player's option.
    const bool showGuide =
        (playerTable.entries[0].game.profileFlags & kGuideOption) != 0 || ::Nubi::scriptHookRunner != nullptr;
    if (!showGuide) return;
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    for (int i = 0; i < op.getPieceCount(); ++i) {
        ::Nubi::Obj::PairObj* b = op.getPiece(i);
        if (!b || b->getGuideY() < 0.0f) continue;
        const float landing = b->getGuideY();
        const float x = cw * (b->getColumn() - 1) + field.getRowOffset(static_cast<int>(landing + 3.0f)) * cw +
                        cw * owner->columnStart;
        drawCell(g, pieceCell(owner->getPieceCells(), kindGuideCell(b->getKind())), x, landing * ch, 0.0f, 0.0f, 0.0f,
                 cw, ch, 1.0f, 1.0f, 0, 0.0f);
    }
}

void FieldNubi2P::drawPieceShape(Graphic_if& g, Field::NubiFieldBase& field, Operate::NubiOperateBase& op)
{
    // The Blaze piece is drawn whole from its code: its same-coloured blobs joined, with their
    // eyes, turning about its axis; nothing while it is still above the hidden row.
    float x = 0.0f, y = 0.0f;
    op.getPosition(&x, &y);
    if (!(y + 3.0f > 0.0f)) return;
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    const float left = (x + owner->columnStart) * cw + field.getRowOffset(static_cast<int>(y + 3.0f)) * cw;
    drawPieceByCode(g, owner->getPieceCells(), op.getDescriptor(), left, y * ch, 0.0f, cw, ch, 1.0f, 1.0f,
                    op.getAngle(), op.getRotation(), owner->getLayoutType() == 2);
}

void FieldNubi2P::drawPieceBlobs(Graphic_if& g, Field::NubiFieldBase&, Operate::NubiOperateBase& op, bool shadow)
{
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    const int count = op.getPieceCount();
    const NextPiece& code = op.getDescriptor();
    // Each blob where the operator put it: the operator turns them about the axis itself.
    if (shadow) g.setAlpha(15.0f / 31.0f);
    const float shift = shadow ? 0.5f : 0.0f;
    for (int i = 0; i < count; ++i) {
        ::Nubi::Obj::PairObj* b = op.getPiece(i);
        if (!b) continue;
        const float x = (b->getPosition().x + owner->columnStart + shift) * cw + cw * 0.5f;
        const float y = (b->getPosition().y + shift) * ch + ch * 0.5f;
        int cell = shadow ? kindShadowCell(b->getKind()) : b->getSprite();
        float step = 0.0f;
        if (!shadow && i < 4 && cell == colourCell(code.colours[i])) step = 72.0f;
        drawCell(g, pieceCell(owner->getPieceCells(), cell), x, y, shadow ? 5.0f : 0.0f, cw * 0.5f, ch * 0.5f, cw, ch,
                 1.0f, 1.0f, 0, step);
    }
    if (shadow) g.setAlpha(1.0f);
}

bool FieldNubi2P::dropTrailQuad(const TrailInput& in, TrailQuad& out)
{
    // A NaN trail fails this test too.
    if (!(in.trail > 0.0f) || in.alpha == 0) return false;
    const float half = in.trail * 0.5f;
    out.x = (in.x + half - in.offsetX) * in.cw;
    out.y = (in.y + half + in.columnOffset - in.offsetY) * in.ch;
    out.width = in.scaleX * in.cw;
    out.height = in.scaleY * in.ch;
    return true;
}

void FieldNubi2P::drawDropTrails(Graphic_if& g, Field::NubiFieldBase& field)
{
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    g.setTexture(owner->getPieceTexture());
    g.setAlpha(0.5f);
    beginQuadBatch(g);
    const int width = field.getStoredWidth();
    for (int c = 1; c <= width - 2; ++c) {
        ::Nubi::Obj::NubiObjBase* const* list = field.getDrawList(c);
        const int count = list ? field.getDrawCount(c) : 0;
        const float columnOffset = field.getColumnOffset(c);
        for (int i = 0; i < count; ++i) {
            const ::Nubi::Obj::NubiObjBase* o = list[i];
            if (!o) continue;
            const TrailInput in{o->getFallFade(), o->getAlpha(),      o->getDrawPosition().x, o->getDrawPosition().y,
                                o->getPivot().x,  o->getPivot().y,    o->getScale().x,        o->getScale().y,
                                columnOffset,     cw,                 ch};
            TrailQuad q;
            if (!dropTrailQuad(in, q)) continue;
            const SpriteCell* cell = pieceCell(owner->getPieceCells(), kindShadowCell(o->getKind()));
            if (!cell) continue;
            emitTexQuad(g, q.x, q.y, 5.0f, q.width, q.height, cell->u, cell->v, cell->width, cell->height);
        }
    }
    endQuadBatch(g);
    g.setAlpha(1.0f);
}

void FieldNubi2P::drawMarks(Graphic_if& g, Field::NubiFieldBase& field)
{
    const float cw = owner->cellSize.x;
    const float e = (field.getRowOffset(3) + owner->columnStart) * cw;
    Player::NubiPlayerBase* player = owner->getMatchPlayer();
    // The Blaze field's timed state shows its time in the field instead of the loss marks.
    if (player && player->fieldClockKind() == 2) {
        const uint32_t left = static_cast<uint32_t>(std::max<int32_t>(player->fieldRemainingTime(), 0));
        int row = 0;
        if (blazeTimePulses(left)) {
            const uint16_t angle = static_cast<uint16_t>(((frame % 31) * 65536 / 30) % 65536);
            float s, c;
            sinCos4096(angle, &s, &c);
            const float k = 0.5f * s + 0.5f;
            g.setColor((245 + 9 * k) / 255.0f, (101 + 152 * k) / 255.0f, (55 + 107 * k) / 255.0f);
            row = 1;
        }
        g.setTexture(nubi2PScene ? nubi2PScene->getDigitTexture() : nullptr);
        const SpriteCell* digits = nubi2PScene ? nubi2PScene->getDigitCells() : digitCells2P();
        owner->drawNumber(owner->size.x * 0.5f - digits[row * 16].width + e, 0.0f, 0.0f, blazeSeconds(left), 10, row, true);
        g.setTexture(owner->getPieceTexture());
        g.setColor(1.0f, 1.0f, 1.0f);
        return;
    }
    const LossMarkSequence::Step& step = marks.current();
    const SpriteCell* cell = cellAt(owner->getMarkCells(), kMarkCellCount, step.cell);
    beginQuadBatch(g);
    for (int c = 1; c <= field.getStoredWidth() - 2; ++c) {
        if (!field.isSpawnColumn(c)) continue;
        drawCellMirrored(g, cell, (c - 1) * cw + e, 0.0f, 0.0f, cw, owner->cellSize.y, step.mirrored);
    }
    endQuadBatch(g);
}

void FieldNubi2P::drawFreeObjects(Graphic_if& g, Field::NubiFieldBase& field)
{
    if (!nubi2PScene || !nubi2PScene->isDisplayPauseOff()) return;
    const int count = field.getScatterCount();
    ::Nubi::Obj::NubiObjBase* const* list = field.getScatterList();
    if (count <= 0 || !list) return;
    if (!owner->pushPlainTransform(owner->getLayoutType() == 2 ? 0.0f : 1.0f, 0.0f)) return;
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    g.begin(2);
    for (int i = 0; i < count; ++i) {
        ::Nubi::Obj::NubiObjBase* f = list[i];
        if (!f) continue;
        g.setAlpha(f->getAlpha() / 255.0f);
        emitCellRotated(g, pieceCell(owner->getPieceCells(), f->getSprite()), f->getDrawPosition().x * cw,
                        f->getDrawPosition().y * ch, 0.0f, f->getPivot().x * cw, f->getPivot().y * ch, cw, ch,
                        f->getScale().x, f->getScale().y, f->getAngle());
    }
    g.end();
    g.setAlpha(1.0f);
    g.popMatrix(1);
}

} // namespace Nubi::P2P
