#include "presentation/BlazeGaugeChargeEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"

#include <cmath>

namespace Nubi::P2P {

BlazeGaugeChargeEffTask::BlazeGaugeChargeEffTask(NubiField2P* view, Vec2f at) : TaskBase(6, view), field(view)
{
    sprite = new Sprite(this, effect2P ? effect2P->getEffectTexture(1) : nullptr);
    if (!sprite) return;
    sprite->mode = view->getScreenSide();
    sprite->layer = BlazeMode2P::kGaugeLayer - 1;
    sprite->u = 0.0f;
    sprite->v = 768.0f;
    sprite->width = 256.0f;
    sprite->height = 256.0f;
    sprite->updateQuad();
    sprite->pivot = {128.0f, 128.0f};
    sprite->position = {at.x, at.y};
    sprite->blendMode = 2;
    const float k = blazeMode2P() ? blazeMode2P()->getChargeScale() : 1.0f;
    sprite->scale = {k, k};
}

void BlazeGaugeChargeEffTask::update()
{
    const float dt = Effect2P::speedFactor();
    // The flash hides while the scene keeps the effects of its screen side out of sight (a
    // pause menu over the match, the dark fade of the result).
    if (sprite) sprite->setVisible(!(nubi2PScene && nubi2PScene->isEffectBusy(field->getScreenSide())));
    elapsed += dt;
    if (elapsed >= 4.0f) {
        if (alpha - 12.0f * dt < 0.0f) {
            TaskBase::kill(this);
            return;
        }
        alpha -= 12.0f * dt;
    }
    size += dt / 12.0f;
    if (!sprite) return;
    const float k = size * (blazeMode2P() ? blazeMode2P()->getChargeScale() : 1.0f);
    sprite->scale = {k, k};
    sprite->alpha = static_cast<uint8_t>(std::trunc(alpha));
}

} // namespace Nubi::P2P
