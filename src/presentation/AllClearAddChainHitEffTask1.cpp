/*
 * Makes centred effect sprites for the flash, the sparks and the stars, and runs the flash itself.
 * `update` passes the speed factor to `step`, which works out the scale from the summed time and
 * kills the task once the flash is flat.
 */
#include "presentation/AllClearAddChainHitEffTask1.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"

#include <algorithm>
#include <cmath>

namespace Nubi::P2P {

Sprite* makeEffectCellSprite(TaskBase* owner, ResTex* texture, float u, float v, float w, float h, uint8_t view,
                             uint8_t layer, float x, float y)
{
    Sprite* sprite = new Sprite(owner, texture);
    if (!sprite) return nullptr;
    sprite->u = u;
    sprite->v = v;
    sprite->width = w;
    sprite->height = h;
    sprite->updateQuad();
    sprite->pivot = {w / 2.0f, h / 2.0f};
    sprite->mode = view;
    sprite->layer = layer;
    sprite->position = {x, y};
    return sprite;
}

AllClearAddChainHitEffTask1::AllClearAddChainHitEffTask1(TaskBase* owner, ResTex* texture, float x, float y, uint8_t view)
    : TaskBase(6, owner)
{
    sprite = makeEffectCellSprite(this, texture, 516.0f, 4.0f, 184.0f, 184.0f, view, kLayer, x, y);
    // Without a sprite the task lives on until its first step, which kills it.
    if (!sprite) return;
    sprite->blendMode = 2;
    sprite->scale = {3.0f, 1.0f};
}

void AllClearAddChainHitEffTask1::update() { step(Effect2P::speedFactor()); }

void AllClearAddChainHitEffTask1::step(float s)
{
    timer += s;
    // At normal speed the width goes from 3 to its cap of 4 within one frame (3 * 1.5 = 4.5),
    // while the height passes 0.2 at frame 16 (0.9^16 is about 0.185).
    const float sx = std::min(3.0f * std::pow(1.5f, timer), 4.0f);
    const float sy = std::pow(0.9f, timer);
    if (sy <= 0.2f || !sprite) {
        TaskBase::kill(this);
        return;
    }
    sprite->scale = {sx, sy};
}

} // namespace Nubi::P2P
