/*
 * Places one result sprite, centred on its pivot, over the field of a slot and keeps the base
 * position and scale for derived classes, together with a test of the slot's dismiss flag.
 */
#include "presentation/ResultFontTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P2P {

ResultFontTask::ResultFontTask(Effect2P& effects, TaskBase* player, int slot, int row)
    : TaskBase(6, player), slot_(slot & 3), dismiss_(effects.dismissFlags())
{
    NubiField2P* view = effects.fieldView(slot);
    if (!view) return;
    baseScaleX_ = view->localScale.x;
    baseScaleY_ = view->localScale.y;
    const Vec2f origin = view->getOrigin();
    baseX_ = origin.x + view->localOffset.x + baseScaleX_ * NubiField2P::kWidth / 2.0f;
    // The 85 pixels are not multiplied by the field's scale, so the distance above the middle is
    // the same for a small field.
    baseY_ = origin.y + view->localOffset.y + baseScaleY_ * NubiField2P::kHeight / 2.0f - kAboveMiddle;
    sprite_ = new Sprite(this, effects.getEffectTexture(kTexture));
    if (!sprite_) return;
    sprite_->u = 0.0f;
    // The rows are stacked 256 apart, so row 1 starts at v 256.
    sprite_->v = row * kHeight;
    sprite_->width = kWidth;
    sprite_->height = kHeight;
    sprite_->updateQuad();
    sprite_->pivot = {kWidth / 2.0f, kHeight / 2.0f};
    sprite_->scale = {baseScaleX_, baseScaleY_};
    sprite_->position = {baseX_, baseY_};
    sprite_->mode = view->getScreenSide();
    sprite_->layer = kLayer;
}

bool ResultFontTask::dismissed() const { return dismiss_ && dismiss_[slot_] != 0; }

} // namespace Nubi::P2P
