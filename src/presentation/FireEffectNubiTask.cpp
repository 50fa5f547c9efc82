/*
 * Flies a piece sprite at the head of the attack trail. The base class moves the trail's points;
 * after each base step the piece is placed on point 0, turned along the heading and stretched, and
 * it is hidden once that point's time runs past the flight.
 */
#include "presentation/FireEffectNubiTask.h"

#include "graphic/Sprite.h"
#include "presentation/cNubi2P.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PieceDraw.h"

#include <algorithm>

namespace Nubi::P2P {

void FireEffectNubiTask::start(const Launch& l)
{
    // The base start has to come first: the startX, startY and scale used below are inherited
    // members.
    FireEffectTask::start(l);
    piece = new Sprite(this, nubi2PScene ? nubi2PScene->getPieceTexture() : nullptr);
    if (!piece) return;
    const bool animated = nubi2PScene && nubi2PScene->getSkinId() == kAnimatedSkin;
    const SpriteCell& cell = animated ? (l.largePiece ? PieceCellTable::kAnimatedTrailPieceLarge : PieceCellTable::kAnimatedTrailPiece)
                                      : (l.largePiece ? PieceCellTable::kTrailPieceLarge : PieceCellTable::kTrailPiece);
    piece->mode = l.view;
    piece->layer = static_cast<uint8_t>(std::clamp(l.headLayer, 0, 127));
    piece->position = {startX, startY};
    piece->u = cell.u;
    piece->v = cell.v;
    piece->width = cell.width;
    piece->height = cell.height;
    piece->updateQuad();
    piece->pivot = {cell.width * 0.5f, cell.height * 0.5f};
    // Zero width keeps the piece unseen until a step gives it a place and heading.
    piece->scale = {0.0f, scale};
    piece->blendMode = 1;
}

bool FireEffectNubiTask::step()
{
    const bool arrived = FireEffectTask::step();
    frameCounter = std::min(frameCounter + 1, kStretchFrames);
    if (!piece) return arrived;
    if (points[0].t <= static_cast<float>(frames) || frames == 0) {
        float k = 0.0f, c = 1.0f;
        // The angle climbs to a quarter turn over 300 steps, so k eases from 0 to 1: a scale of 1
        // ends at 0.7 wide and 1.5 long.
        sinCos4096(static_cast<uint16_t>(frameCounter * 0x4000 / kStretchFrames), &k, &c);
        piece->position = {points[0].x, points[0].y};
        piece->z = points[0].z;
        piece->rotation = static_cast<uint16_t>(headAngle - 0x4000);
        piece->scale = {scale - 0.3f * k, scale + 0.5f * k};
    }
    if (points[0].t > static_cast<float>(frames)) piece->setVisible(false);
    return arrived;
}

} // namespace Nubi::P2P
