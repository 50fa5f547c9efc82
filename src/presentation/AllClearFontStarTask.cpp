/*
 * Scatters five stars around a font and runs each through delay, appearance, drift and shrinking.
 * `throwStars` adds a random shift to the offsets in `kRows`, while the constructor takes delay,
 * hold and drift direction from the same row. `timer_` first counts the delay down, then counts
 * the appearance up.
 */
#include "presentation/AllClearFontStarTask.h"

#include "graphic/Sprite.h"
#include "presentation/AllClearAddChainHitEffTask1.h"
#include "presentation/Effect2P.h"
#include "runtime/Random.h"

#include <cmath>

namespace Nubi::P2P {

const AllClearFontStarTask::Row AllClearFontStarTask::kRows[5] = {
    {-125.0f, -55.0f, 0.0f, 24.0f}, {-125.0f, 55.0f, 0.0f, 42.0f}, {125.0f, 55.0f, 38.0f, 0.0f},
    {125.0f, -55.0f, 10.0f, 24.0f}, {0.0f, 0.0f, 22.0f, 10.0f},
};

void AllClearFontStarTask::throwStars(TaskBase* player, ResTex* texture, float x, float y, uint8_t view, uint8_t layer)
{
    for (int i = 0; i < 5; ++i) {
        // Two draws: the first moves the star up or down, the second sideways.
        const float dy = static_cast<float>(randNext(60)) - 30.0f;
        const float dx = static_cast<float>(randNext(60)) - 30.0f;
        // The index goes along with the position because the star looks up its own row by it; it
        // must be 0 to 4.
        new AllClearFontStarTask(player, texture, i, x + kRows[i].x + dx, y + kRows[i].y + dy, view, layer);
    }
}

AllClearFontStarTask::AllClearFontStarTask(TaskBase* player, ResTex* texture, int index, float x, float y, uint8_t view,
                                           uint8_t layer)
    : TaskBase(6, player), hold_(kRows[index].hold), timer_(kRows[index].delay), alpha_(index < 3 ? 0.0f : 255.0f),
      scale_(index < 3 ? 1.0f : 0.0f), speedX_(kRows[index].x < 0.0f ? -0.125f : 0.125f)
{
    sprite_ = makeEffectCellSprite(this, texture, 340.0f, 4.0f, 44.0f, 44.0f, view, layer, x, y);
    if (!sprite_) return;
    sprite_->z = -2.0f;
    sprite_->scale = {scale_, scale_};
    sprite_->alpha = static_cast<uint8_t>(alpha_);
}

void AllClearFontStarTask::update() { step(Effect2P::speedFactor()); }

void AllClearFontStarTask::step(float a)
{
    switch (state_) {
    case 0:
        timer_ -= a;
        // A star with no delay goes straight on to appear in its first step.
        if (timer_ > 0.0f) break;
        state_ = 1;
        timer_ = 0.0f;
        [[fallthrough]];
    case 1:
        // Both values are raised for every star; the caps hold the one that began full, so just
        // the other is seen to change over the 5 frames.
        alpha_ = std::fmin(alpha_ + 255.0f * a / 5.0f, 255.0f);
        scale_ = std::fmin(scale_ + a / 5.0f, 1.0f);
        timer_ += a;
        if (timer_ >= 5.0f) {
            alpha_ = 255.0f;
            scale_ = 1.0f;
            state_ = 2;
        }
        break;
    case 2:
        // The drift goes on while the star shrinks. A hold of 42 frames alone carries it 42 *
        // 0.125 = 5.25 units.
        if (sprite_) sprite_->position.x += speedX_ * a;
        if (hold_ > 0.0f) {
            hold_ -= a;
            break;
        }
        // Shrinking waits until the hold is used up, then takes a fifth of the size per frame.
        scale_ -= a / 5.0f;
        if (scale_ < 0.0f) {
            TaskBase::kill(this);
            return;
        }
        break;
    default: break;
    }
    if (sprite_) {
        sprite_->scale = {scale_, scale_};
        sprite_->alpha = static_cast<uint8_t>(alpha_ < 0.0f ? 0.0f : alpha_);
    }
}

} // namespace Nubi::P2P
