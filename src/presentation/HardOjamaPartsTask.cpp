/*
 * Throws one fragment of a broken blob outwards and fades it away. The constructor draws a random
 * angle and speed and turns them into a velocity in the view's scale; step then moves the sprite
 * by a shrinking share of it. The destructor reports the fragment gone, so the count is given back
 * however the task ends.
 */
#include "presentation/HardOjamaPartsTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PieceDraw.h"
#include "runtime/Random.h"

#include <cmath>

namespace Nubi::P2P {

uint16_t HardOjamaPartsTask::direction(int index, uint32_t random16)
{
    // The first four fly out to one side, the last four to the other, fanned a little apart.
    const int base = index < 4 ? index * 4096 - 0x6000 : 0x6000 - index * 4096;
    // The random part takes off 0 to 4095 and 2048 centres that spread on the base. Index 2 with
    // 0x8000 gives -16384 - 2048 + 2048 = -16384, stored as 49152, three quarters of a turn.
    return static_cast<uint16_t>(base - static_cast<int>((random16 & 0xFFFFu) >> 4) + 2048);
}

HardOjamaPartsTask::HardOjamaPartsTask(NubiField2P* view, int playerSlot, int index, float column, float row)
    : TaskBase(6, view), slot(static_cast<uint8_t>(playerSlot))
{
    const uint16_t a = direction(index, randNext(0));
    const float m = static_cast<float>(randNext(10) * 7 + 70);
    float sine, cosine;
    sinCos4096(a, &sine, &cosine);
    velocityX = m * cosine / 100.0f * view->scale.x;
    velocityY = m * sine / 100.0f * view->scale.y;
    sprite = view->makePieceSprite(this, column, row, kLayer);
    if (!sprite) return;
    if (const SpriteCell* cell = cellAt(view->getPieceCells(), kPieceCellCount, kBreakCell)) {
        sprite->u = cell->u + 14.0f * static_cast<float>(index + 1);
        sprite->v = cell->v;
        sprite->width = cell->width;
        sprite->height = cell->height;
        sprite->updateQuad();
    }
    sprite->scale = {view->scale.x, view->scale.y};
}

HardOjamaPartsTask::~HardOjamaPartsTask()
{
    if (effect2P) effect2P->releaseHardOjamaPart(slot);
}

void HardOjamaPartsTask::update() { step(Effect2P::speedFactor()); }

void HardOjamaPartsTask::step(float s)
{
    if (!sprite) {
        TaskBase::kill(this);
        return;
    }
    // Read before elapsed grows, so the first step has full speed; after 8 frames the factor is
    // about 0.66.
    const float k = std::pow(0.95f, elapsed) * s;
    sprite->position.x += k * velocityX;
    sprite->position.y += k * velocityY;
    elapsed += s;
    if (elapsed > 8.0f && !fadeStep(*sprite, s)) TaskBase::kill(this);
}

bool HardOjamaPartsTask::fadeStep(Sprite& sprite, float s)
{
    const int alpha = static_cast<int>(sprite.alpha) - static_cast<int>(16.0f * s);
    // The sprite keeps its last alpha here; from 255 at speed 1, the 14th call would reach 31 and
    // returns false.
    if (alpha < 32) return false;
    sprite.alpha = static_cast<uint8_t>(alpha > 255 ? 255 : alpha);
    return true;
}

} // namespace Nubi::P2P
