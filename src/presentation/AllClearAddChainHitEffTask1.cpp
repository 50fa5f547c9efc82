#include "presentation/AllClearAddChainHitEffTask1.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"

#include <algorithm>
#include <cmath>

namespace Nubi::P2P {

AllClearAddChainHitEffTask1::AllClearAddChainHitEffTask1(TaskBase* owner, ResTex* texture, float x, float y, uint8_t view)
    : TaskBase(6, owner)
{
    sprite = new Sprite(this, texture);
    if (!sprite) return;
    sprite->u = 516.0f;
    sprite->v = 4.0f;
    sprite->width = 184.0f;
    sprite->height = 184.0f;
    sprite->updateQuad();
    sprite->pivot = {92.0f, 92.0f};
    sprite->mode = view;
    sprite->layer = kLayer;
    sprite->blendMode = 2;
    sprite->position = {x, y};
    sprite->scale = {3.0f, 1.0f};
}

void AllClearAddChainHitEffTask1::update() { step(Effect2P::speedFactor()); }

void AllClearAddChainHitEffTask1::step(float s)
{
    timer += s;
    const float sx = std::min(3.0f * std::pow(1.5f, timer), 4.0f);
    const float sy = std::pow(0.9f, timer);
    if (sy <= 0.2f || !sprite) {
        TaskBase::kill(this);
        return;
    }
    sprite->scale = {sx, sy};
}

} // namespace Nubi::P2P
