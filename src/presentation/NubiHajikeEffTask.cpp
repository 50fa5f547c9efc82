/*
 * Moves one sprite fragment through two states: hidden until its delay runs out, then in flight
 * for 20 frames before the task kills itself. The single time field counts the delay down and then
 * the flight up. Speeds and gravity follow the field's scale, and the destructor reports the
 * fragment to effect2P however it ended.
 */
#include "presentation/NubiHajikeEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "runtime/Random.h"

#include <cmath>

namespace Nubi::P2P {

NubiHajikeEffTask::NubiHajikeEffTask(NubiField2P* view, int playerSlot, float x, float y, const SpriteCell& cell,
                                     float delay, int side)
    : TaskBase(6, view), time(delay), slot(static_cast<uint8_t>(playerSlot)), fieldScaleX(view->scale.x),
      fieldScaleY(view->scale.y)
{
    // The random draws come first, so a fragment whose sprite cannot be made still takes them.
    velocityX = static_cast<float>(randNext(8) + 15) * fieldScaleX / 10.0f * 4.0f;
    if (side == 1) velocityX = -velocityX;
    // At scale 1 a draw of 0 gives -15.2, and gravity adds about 1.33 a frame, so the fragment
    // rises for 11 frames before it falls.
    velocityY = -static_cast<float>(randNext(5) + 38) * fieldScaleY / 10.0f * 4.0f;
    gravity = fieldScaleY / 3.0f * 4.0f;
    depthStep = drawListDepth[30] - drawListDepth[60];
    sprite = view->makePieceSprite(this, x, y, kLayer);
    if (!sprite) return;
    sprite->u = cell.u;
    sprite->v = cell.v;
    sprite->width = cell.width;
    sprite->height = cell.height;
    sprite->updateQuad();
    sprite->pivot = {cell.width * 0.5f, cell.height * 0.5f};
    sprite->scale = {fieldScaleX * 0.5f, fieldScaleY * 0.5f};
    // The sprite sits in layer 50, so this offset starts it at the depth of layer 60; 16 frames of
    // depthStep bring it to that of layer 30.
    sprite->z = drawListDepth[60] - drawListDepth[kLayer];
    sprite->setVisible(false);
}

NubiHajikeEffTask::~NubiHajikeEffTask()
{
    if (effect2P) effect2P->releasePop(slot);
}

void NubiHajikeEffTask::update()
{
    const float s = Effect2P::speedFactor();
    switch (state) {
    case 0:
        time -= s;
        if (time > 0.0f) return;
        if (sprite) sprite->setVisible(true);
        state = 1;
        time = 0.0f;
        return;
    case 1: {
        // A fragment without a sprite still ages below, so it ends on time.
        if (!sprite) break;
        velocityY += gravity * s;
        sprite->position.x += std::pow(0.9765625f, time) * velocityX * s;
        sprite->position.y += velocityY * s;
        if (time < 16.0f) sprite->z += depthStep / 16.0f * s;
        if (time < 8.0f) {
            // At speed 1 the factor climbs from 0.5 to 1.5 in 8 frames, then falls by 1/6 a frame
            // and is back at 0.5 after 6.
            scaleFactorX += 0.125f * s;
            scaleFactorY += 0.125f * s;
        } else {
            scaleFactorX = std::fmax(scaleFactorX - 2.0f * s / 12.0f, 0.5f);
            scaleFactorY = std::fmax(scaleFactorY - 2.0f * s / 12.0f, 0.5f);
        }
        break;
    }
    default: break;
    }
    if (state == 1) {
        time += s;
        if (time >= kLifeFrames) {
            TaskBase::kill(this);
            return;
        }
    }
    if (sprite) sprite->scale = {fieldScaleX * scaleFactorX, fieldScaleY * scaleFactorY};
}

} // namespace Nubi::P2P
