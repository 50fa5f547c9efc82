/*
 * Gives the all-clear font a different ending. States 0 and 1 run in the base class; from state 2
 * on this `step` settles the font, sends the trail and fades the font out. It works on the base's
 * timer, factors and alpha, entering state 2 with a factor of 0.8 and a timer of 0.
 */
#include "presentation/AllClearFontBigRushTask.h"

#include "graphic/Sprite.h"
#include "presentation/AllClearAddChainEffTask.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P2P {

AllClearFontBigRushTask::AllClearFontBigRushTask(Effect2P& effects, TaskBase* player, int slot, int bonus)
    : AllClearFontTask(effects, player, slot), bonus_(bonus)
{
}

void AllClearFontBigRushTask::step(float a)
{
    if (state_ < 2) {
        AllClearFontTask::step(a);
        return;
    }
    if (state_ == 2) {
        timer_ += a;
        factorX_ += 2.0f * a / 80.0f;
        if (timer_ >= 8.0f) {
            factorX_ = 1.0f;
            // The state moves on even when `startTrail` returns without a trail, so the font still
            // fades and ends.
            startTrail();
            state_ = 3;
        }
        factorY_ = factorX_;
    } else {
        // State 3 is the fade here, not the base's hold: alpha runs out after about 12 frames,
        // with the factor near 1 - 12 / 16 = 0.25.
        factorX_ -= a / 16.0f;
        factorY_ = factorX_;
        alpha_ -= 255.0f * a / 12.0f;
        if (alpha_ <= 0.0f) {
            TaskBase::kill(this);
            return;
        }
    }
    applySprite();
}

void AllClearFontBigRushTask::startTrail()
{
    NubiField2P* view = effect2P ? effect2P->fieldView(slot_) : nullptr;
    if (!view || !sprite_ || trailStarted_) return;
    trailStarted_ = 1;
    // The low bit of the position picks the side, and with it the launch angle and whether the
    // trail ends below or above the window's position.
    const bool right = (view->getPosition() & 1) != 0;
    TailEffectTask::Launch l;
    l.startX = sprite_->position.x;
    l.startY = sprite_->position.y;
    l.endX = view->nextPosition.x + 12.0f;
    l.endY = view->nextPosition.y + (right ? 12.0f : -12.0f);
    l.countMinusOne = 4;
    l.frames = bonus_ + 16;
    l.scale = 1.0f;
    l.channel = 7;
    l.view = sprite_->mode;
    l.angle = right ? 0xE000 : 0xA000;
    l.headLayer = kLayer;
    l.endDepthLayer = 20;
    l.midDepthLayer = 10;
    if (auto* trail = new AllClearAddChainEffTask(player_)) trail->start(l);
}

} // namespace Nubi::P2P
