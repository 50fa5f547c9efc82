#include "presentation/AddWinPointEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceDraw.h"
#include "runtime/Random.h"

#include <cmath>

namespace Nubi::P2P {

namespace {

// Hundredths of a pixel along a 16-bit angle.
void placeAround(Sprite* sprite, float x, float y, uint16_t angle, int distance)
{
    float sine = 0.0f, cosine = 0.0f;
    sinCos4096(angle, &sine, &cosine);
    sprite->position = {x + static_cast<float>(distance) * cosine / 100.0f, y + static_cast<float>(distance) * sine / 100.0f};
}

} // namespace

AddWinPointEffTask::AddWinPointEffTask(NubiField2P* view, ResTex* texture, const WinBase2P::Cell& star, float targetX,
                                       float targetY, int index)
    : TaskBase(6, view), targetX_(targetX), targetY_(targetY), index_(index)
{
    angle_ = static_cast<uint16_t>((static_cast<uint16_t>(randNext(0xFFFF)) >> 4) + index * 10922 - 2048);
    radius_ = static_cast<int>(randNext(12)) * 120 + 6960;
    depth_ = drawListDepth[10] - drawListDepth[90];
    sprite_ = makeWinStarSprite(this, view, texture, star, kLayer, depth_, targetX, targetY);
}

void AddWinPointEffTask::update()
{
    const float s = Effect2P::speedFactor();
    if (state_ == 0) {
        delay_ -= s;
        if (delay_ > 0.0f) return;
        if (sprite_) sprite_->setVisible(true);
        state_ = 1;
    }
    switch (state_) {
    case 1: {
        timer_ += s;
        alpha_ = std::fmin(alpha_ + 21.25f * s, 255.0f);
        const int distance = static_cast<int>(std::pow(0.96f, timer_) * static_cast<float>(radius_));
        if (sprite_) placeAround(sprite_, targetX_, targetY_, angle_, distance);
        if (distance <= 200) state_ = 2;
        break;
    }
    case 2:
        angle_ = static_cast<uint16_t>((static_cast<uint16_t>(randNext(0xFFFF)) >> 3) + index_ * 10922 - 4096);
        radius_ = static_cast<int>(randNext(350)) + 150;
        state_ = 3;
        break;
    case 3:
        if (sprite_) placeAround(sprite_, targetX_, targetY_, angle_, radius_);
        alpha_ -= 8.5f * s;
        if (alpha_ <= 8.5f) state_ = 4;
        break;
    default:
        TaskBase::kill(this);
        return;
    }
    // The sparkle comes forward from behind the field to the bar's depth.
    if (sprite_) {
        sprite_->z = depth_ > 0.0f ? std::fmax(sprite_->z - depth_ / 30.0f * s, 0.0f) : std::fmin(sprite_->z - depth_ / 30.0f * s, 0.0f);
        sprite_->alpha = static_cast<uint8_t>(alpha_ < 0.0f ? 0.0f : alpha_);
    }
}

} // namespace Nubi::P2P
