/*
 * Builds the font sprite shared by the all-clear fonts and runs the standard font: pop in, shrink
 * back, settle, hold, then flatten and fade. `update` passes the speed factor to the virtual
 * `step`, so a derived font can replace later states and still finish through `applySprite`. The
 * states can also run backwards: a negative step that takes the timer below zero returns to the
 * end of the state before.
 */
#include "presentation/AllClearFontTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P2P {

// The font sprite of both all-clear fonts (texture 4 of the effect set).
Sprite* makeAllClearFont(TaskBase* owner, Effect2P& effects, int slot, float rows, uint8_t layer, float& localX,
                         float& localY, float& y)
{
    NubiField2P* found = effects.fieldView(slot);
    // The scale and `y` outputs are left untouched here, so callers must give them starting
    // values.
    if (!found) return nullptr;
    NubiField2P& view = *found;
    localX = view.localScale.x;
    localY = view.localScale.y;
    const Vec2f origin = view.getOrigin();
    const float x = origin.x + view.localOffset.x + NubiField2P::kWidth * localX / 2.0f;
    // `rows` places the font as a share of the field's height in 144ths: 27 puts its centre at
    // 0.1875 of the height from the origin, 31 at about 0.215.
    y = origin.y + view.localOffset.y + NubiField2P::kHeight * localY * rows / 144.0f;
    Sprite* s = new Sprite(owner, effects.getEffectTexture(AllClearFontTask::kTexture));
    if (!s) return nullptr;
    s->u = 4.0f;
    s->v = 4.0f;
    s->width = 320.0f;
    s->height = 224.0f;
    s->updateQuad();
    s->pivot = {160.0f, 112.0f};
    s->mode = view.getScreenSide();
    s->layer = layer;
    s->position = {x, y};
    return s;
}

AllClearFontTask::AllClearFontTask(Effect2P& effects, TaskBase* player, int slot)
    : TaskBase(6, player), player_(player), slot_(slot)
{
    float y = 0.0f;
    sprite_ = makeAllClearFont(this, effects, slot, 27.0f, kLayer, localX_, localY_, y);
    // Size zero keeps the font unseen until the first step scales it.
    if (sprite_) sprite_->scale = {0.0f, 0.0f};
}

void AllClearFontTask::update() { step(Effect2P::speedFactor()); }

void AllClearFontTask::step(float a)
{
    switch (state_) {
    case 0:
        timer_ += a;
        // Ten frames of 0.11 bring the factor from 0 to 1.1, the overshoot of the pop; the end
        // value is then set exactly.
        factorX_ += 11.0f * a / 100.0f;
        if (timer_ >= 10.0f) {
            factorX_ = factorY_ = 1.1f;
            state_ = 1;
            timer_ = 0.0f;
        } else if (timer_ < 0.0f) {
            // Running back past the start of the first state leaves nothing to show, so the task
            // ends.
            TaskBase::kill(this);
            return;
        } else {
            factorY_ = factorX_;
        }
        break;
    case 1:
        timer_ += a;
        // Eight frames of 0.0375 take the factor from 1.1 down to 0.8; the stars are thrown at
        // that low point.
        factorX_ -= 3.0f * a / 80.0f;
        if (timer_ >= 8.0f) {
            if (sprite_ && effect2P)
                effect2P->allClearStar(player_, sprite_->position.x, sprite_->position.y, sprite_->mode,
                                       static_cast<uint8_t>(kLayer - 1));
            state_ = 2;
            factorX_ = 0.8f;
            timer_ = 0.0f;
        } else if (timer_ < 0.0f) {
            // Going back restores the factor and timer that state 0 ended with, so the reversed
            // motion joins on without a jump.
            state_ = 0;
            factorX_ = 1.1f;
            timer_ = 10.0f;
        }
        factorY_ = factorX_;
        break;
    case 2:
        timer_ += a;
        factorX_ += 2.0f * a / 80.0f;
        if (timer_ >= 8.0f) {
            factorX_ = 1.0f;
            state_ = 3;
            // The font holds at full size for 24 frames of its own.
            timer_ = 0.0f;
        } else if (timer_ < 0.0f) {
            state_ = 1;
            factorX_ = 0.8f;
            timer_ = 8.0f;
        }
        factorY_ = factorX_;
        break;
    case 3:
        timer_ += a;
        if (timer_ >= 24.0f) state_ = 4;
        else if (timer_ < 0.0f) {
            state_ = 2;
            timer_ = 8.0f;
        }
        break;
    case 4:
        // The font widens as it flattens. At normal speed the height passes 0.25 on the eighth
        // frame, which ends the task before alpha has run out.
        factorX_ += a / 10.0f;
        factorY_ -= a / 10.0f;
        alpha_ -= 256.0f * a / 12.0f;
        if (factorY_ <= 0.25f) {
            TaskBase::kill(this);
            return;
        }
        // A height above 1 can only come from stepping backwards, so the hold is restored at its
        // last frame with full alpha.
        if (factorY_ > 1.0f) {
            state_ = 3;
            factorX_ = factorY_ = 1.0f;
            timer_ = 24.0f;
            alpha_ = 255.0f;
        }
        break;
    default: break;
    }
    applySprite();
}

void AllClearFontTask::applySprite()
{
    if (!sprite_) return;
    // The clamp is needed because converting a float outside 0 to 255 to a byte is undefined in
    // C++, and the fades can step below zero.
    sprite_->alpha = static_cast<uint8_t>(alpha_ < 0.0f ? 0.0f : (alpha_ > 255.0f ? 255.0f : alpha_));
    sprite_->scale = {localX_ * factorX_, localY_ * factorY_};
}

} // namespace Nubi::P2P
