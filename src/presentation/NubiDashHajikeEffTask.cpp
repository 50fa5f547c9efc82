/*
 * Runs one fragment from a delayed start to its end. The constructor fixes launch speed, gravity
 * and floor from the field's scale and place; update waits out the delay, then moves, scales and
 * animates the sprite until its life is over. Every step is multiplied by the shared effect speed
 * factor, so the timing follows it. The destructor reports the slot back to the effect dispatcher.
 */
#include "presentation/NubiDashHajikeEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCells.h"
#include "runtime/Random.h"

#include <cmath>

namespace Nubi::P2P {

NubiDashHajikeEffTask::NubiDashHajikeEffTask(NubiField2P* fieldView, int playerSlot, float x, float y, float delay,
                                             int side)
    : TaskBase(6, fieldView), time(delay), slot(static_cast<uint8_t>(playerSlot)), fieldScaleX(fieldView->scale.x),
      fieldScaleY(fieldView->scale.y), view(fieldView)
{
    // A draw of 3 at field scale 1 gives (3 + 15) / 10 = 1.8 pixels a frame; side 1 mirrors it to
    // the left.
    velocityX = static_cast<float>(randNext(8) + 15) * fieldScaleX / 10.0f;
    if (side == 1) velocityX = -velocityX;
    velocityY = -static_cast<float>(randNext(5) + 38) * fieldScaleY / 10.0f;
    gravity = fieldScaleY / 3.0f;
    // Kept apart from velocityY, which gravity changes, so that each bounce is derived from the
    // last take-off speed.
    bounceSpeed = velocityY;
    floorY = view->getOrigin().y + view->size.y;
    sprite = view->makePieceSprite(this, x, y, kLayer);
    // Without a sprite the task still counts its time and dies normally, so the slot is released
    // all the same.
    if (!sprite) return;
    sprite->pivot = {view->cellSize.x, view->cellSize.y};
    sprite->scale = {fieldScaleX * 0.5f, fieldScaleY * 0.5f};
    setFrameCell();
    sprite->setVisible(false);
}

NubiDashHajikeEffTask::~NubiDashHajikeEffTask()
{
    // Done here rather than in update, so the slot is given back however the task ends.
    if (effect2P) effect2P->releasePop(slot);
}

void NubiDashHajikeEffTask::setFrameCell()
{
    // Each cell lasts three frames: a timer of 7.5 gives index 2, cell 7.
    const int index = static_cast<int>(animationTimer / 3.0f);
    const SpriteCell* cell = cellAt(view->getMarkCells(), kMarkCellCount, kFirstCell + (index < kFrames ? index : 0));
    if (!sprite || !cell) return;
    sprite->u = cell->u;
    sprite->v = cell->v;
    sprite->width = cell->width;
    sprite->height = cell->height;
    sprite->updateQuad();
}

void NubiDashHajikeEffTask::update()
{
    const float s = Effect2P::speedFactor();
    if (state == 0) {
        time -= s;
        if (time > 0.0f) return;
        if (sprite) sprite->setVisible(true);
        state = 1;
        // The same field now counts elapsed frames, so what is left of the delay must be cleared.
        time = 0.0f;
        return;
    }
    if (sprite) {
        // Sideways speed decays with age, to about 79% after 10 frames, while the fall is left to
        // gravity.
        sprite->position.x += std::pow(0.9765625f, time) * velocityX * s;
        sprite->position.y += velocityY * s;
        velocityY += gravity * s;
        if (sprite->position.y >= floorY) {
            sprite->position.y = floorY;
            // Take-off speeds shrink by 0.7 at each contact: -4, -2.8, -1.96. Setting the position
            // to the floor first keeps the figure from sinking below it.
            bounceSpeed *= 0.7f;
            velocityY = bounceSpeed;
        }
        // Grows from 0.5 to 1.0 over the first six frames.
        if (time < 6.0f) {
            scaleFactorX += s * 0.5f / 6.0f;
            scaleFactorY += s * 0.5f / 6.0f;
        }
        if (time >= kBlinkFrom) {
            // Loses 0.0625 a frame, so the eight frames from 46 to 54 bring it back to 0.5, the
            // lower limit.
            scaleFactorX = std::fmax(scaleFactorX - s * 0.5f * 0.125f, 0.5f);
            scaleFactorY = std::fmax(scaleFactorY - s * 0.5f * 0.125f, 0.5f);
            sprite->setVisible((static_cast<int>(time) & 1) != 0);
        }
    }
    time += s;
    if (time >= kLifeFrames) {
        TaskBase::kill(this);
        return;
    }
    animationTimer += s;
    // Restarting at 18 keeps the index within the six cells.
    if (animationTimer >= 18.0f) animationTimer = 0.0f;
    setFrameCell();
    if (sprite) sprite->scale = {fieldScaleX * scaleFactorX, fieldScaleY * scaleFactorY};
}

} // namespace Nubi::P2P
