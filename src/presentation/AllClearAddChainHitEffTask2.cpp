/*
 * Moves and shrinks one spark as a function of its age. The constructor turns angle and speed into
 * a velocity; `step` then reckons position and scale from the starting values instead of adding to
 * the last ones.
 */
#include "presentation/AllClearAddChainHitEffTask2.h"

#include "graphic/Sprite.h"
#include "presentation/AllClearAddChainHitEffTask1.h"
#include "presentation/Effect2P.h"
#include "presentation/PieceDraw.h"
#include "runtime/MathUtil.h"

#include <cmath>

namespace Nubi::P2P {

AllClearAddChainHitEffTask2::AllClearAddChainHitEffTask2(TaskBase* owner, ResTex* texture, float x, float y,
                                                         uint8_t view, uint16_t angle, float speed, float base)
    : TaskBase(6, owner), startX(x), startY(y), scaleBase(base)
{
    float sine, cosine;
    sinCos4096(angle, &sine, &cosine);
    // A speed of 40 gives a first velocity of 4. Slowing by the ratio 0.9 makes the whole path
    // tend to about ten times that, so `speed` is roughly the spark's reach.
    velocityX = speed * cosine / 10.0f;
    velocityY = speed * sine / 10.0f;
    sprite = makeEffectCellSprite(this, texture, 708.0f, 772.0f, 88.0f, 88.0f, view, kLayer, x, y);
    if (!sprite) return;
    sprite->blendMode = 2;
    sprite->scale = {base, base};
}

void AllClearAddChainHitEffTask2::update() { step(Effect2P::speedFactor()); }

void AllClearAddChainHitEffTask2::step(float s)
{
    timer += s;
    // The scale base also sets the life: at normal speed base 1 passes 0.2 at frame 32, base 2 at
    // frame 45.
    const float scale = std::pow(0.95f, timer) * scaleBase;
    if (scale <= 0.2f || !sprite) {
        TaskBase::kill(this);
        return;
    }
    sprite->position = {startX + mathGeometricSum(timer, velocityX, 0.9f), startY + mathGeometricSum(timer, velocityY, 0.9f)};
    sprite->scale = {scale, scale};
}

} // namespace Nubi::P2P
