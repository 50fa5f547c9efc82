/*
 * Keeps a copy of the chain hint a field sends and draws it until the hint is withdrawn. The
 * object joins the field's listeners when built, so the callbacks fill the cell list, level and
 * shown flag, and draw() only reads them. Marks are drawn in the field view's transform, the
 * banner after that transform is popped. The score's visibility is switched opposite to the shown
 * flag each time a callback changes it.
 */
#include "presentation/ChainHint.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "online/MatchSettings.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"
#include "presentation/Score2P.h"
#include "rules/NubiFieldBase.h"

namespace Nubi::P2P {

ChainHint::ChainHint(NubiField2P* fieldTask) : DrawList::Obj(fieldTask, fieldTask->getScreenSide()), owner(fieldTask)
{
    layer = kLayer;
    field = owner->getField();
    if (field) field->addListener(this);
}

ChainHint::~ChainHint()
{
    // onFieldDestroyed() clears the pointer, so a field that went first is not touched here.
    if (field) field->removeListener(this);
}

void ChainHint::showScore(bool visible)
{
    if (Score2P* score = owner->getScore()) score->setVisible(visible);
}

void ChainHint::onChainHint(const uint8_t* map)
{
    if (!map) return;
    // The map must hold kCells + 1 bytes: one per cell, then the link count at index 128. A count
    // of 0 or 1 is no chain and takes the hint down.
    const int links = map[kCells];
    if (links <= 1) {
        shown = 0;
        showScore(true);
        return;
    }
    cellCount = 0;
    for (int i = 0; i < kCells; ++i)
        if (map[i] != 0) cells[cellCount++] = static_cast<uint8_t>(i);
    level = levelFor(links);
    shown = 1;
    showScore(false);
}

void ChainHint::onHideChainHint()
{
    shown = 0;
    showScore(true);
    hold = 30;
}

void ChainHint::draw()
{
    Graphic_if* gp = presentGfx();
    // The transform is pushed as the last test, so no earlier reason to return can leave its
    // matrix on the stack.
    if (!gp || !shown || !nubi2PScene || !owner->pushPlainTransform(0.0f, 0.0f)) return;
    Graphic_if& g = *gp;
    const bool two = matchSettings.playerCount <= 2;
    ResTex* mark = nubi2PScene->getChainHintTexture(1);
    const float cw = owner->cellSize.x, ch = owner->cellSize.y;
    const float mw = mark ? mark->width : 0.0f, mh = mark ? mark->height : 0.0f;
    // Centres the mark in its cell: a 32 wide mark in a 40 wide cell gets 4, or 12 with the extra
    // 8 for up to two players.
    const float mx = (cw - mw) * 0.5f + (two ? 8.0f : 0.0f), my = (ch - mh) * 0.5f;
    const Vec2f extra = owner->getExtraScale();
    if (mark) {
        g.setTexture(mark);
        for (int k = 0; k < cellCount; ++k) {
            const int column = cells[k] % kFieldWidth, row = cells[k] / kFieldWidth;
            g.pushMatrix();
            // Column 1, row 3 is the view's origin cell, and y is negated as rows go on. Index 26
            // is column 2, row 3, one cell width to the right.
            g.translate((column - 1) * cw + mx, -((row - 3) * ch + my), 0.0f);
            g.scale(extra.x, extra.y, 1.0f);
            g.drawTexRect(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, mw, mh);
            g.popMatrix(1);
        }
    }
    g.popMatrix(1);
    ResTex* banner = nubi2PScene->getChainHintTexture(0);
    if (!banner) return;
    Manager* manager = nubi2PScene->getManager();
    const uint32_t f = manager ? static_cast<uint32_t>(manager->getFrameCount()) : 0;
    float s, c;
    // The angle wraps after 128 frames, since 128 * 512 is 65536; without a manager it stays at 0.
    sinCos4096(static_cast<uint16_t>((f * 512u) % 65536u), &s, &c);
    const float bob = 4.0f * s;
    g.setTexture(banner);
    if (two) {
        static constexpr float kX[2] = {257, 1233};
        // The level picks the banner row in the texture: 5 links give level 3, so the row starts
        // at 3 * 66 = 198.
        g.drawTexRect(kX[owner->playerIndex & 1], 882.0f + bob, 0.0f, 0.0f, 66.0f * level, 430.0f, 66.0f);
    } else {
        static constexpr float kX[4] = {192, 610, 1030, 1448};
        g.drawTexRect(kX[owner->playerIndex & 3], 920.0f + bob, 0.0f, 0.0f, 44.0f * level, 282.0f, 44.0f);
    }
}

} // namespace Nubi::P2P
