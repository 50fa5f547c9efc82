#include "presentation/AddWinPointEffTask3.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"

namespace Nubi::P2P {

AddWinPointEffTask3::AddWinPointEffTask3(TaskBase* parent, uint8_t view, float x, float y, uint8_t layer) : TaskBase(6, parent)
{
    sprite_ = new Sprite(this, effect2P ? effect2P->getEffectTexture(1) : nullptr);
    if (!sprite_) return;
    sprite_->u = 516.0f;
    sprite_->v = 868.0f;
    sprite_->width = 152.0f;
    sprite_->height = 152.0f;
    sprite_->updateQuad();
    sprite_->pivot = {76.0f, 76.0f};
    sprite_->blendMode = 2;
    sprite_->mode = view;
    sprite_->layer = layer;
    sprite_->position = {x, y};
}

void AddWinPointEffTask3::update()
{
    const float s = Effect2P::speedFactor();
    timer_ += s;
    if (timer_ > 4.0f) {
        if (alpha_ - 12.0f * s <= 0.0f) {
            TaskBase::kill(this);
            return;
        }
        alpha_ -= 12.0f * s;
    }
    scale_ += s / 12.0f;
    if (sprite_) {
        sprite_->alpha = static_cast<uint8_t>(alpha_);
        sprite_->scale = {scale_, scale_};
    }
}

} // namespace Nubi::P2P
