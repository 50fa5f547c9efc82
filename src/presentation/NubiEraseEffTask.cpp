/*
 * Shows a glow that grows from nothing at a fixed screen point, then fades and kills its own task;
 * the constructor sets up the sprite once, and update changes just its scale and alpha.
 */
#include "presentation/NubiEraseEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"

#include <algorithm>

namespace Nubi::P2P {

NubiEraseEffTask::NubiEraseEffTask(NubiField2P* view, ResTex* texture, float x, float y, int flashSize)
    : TaskBase(6, view), fieldScaleX(view->scale.x), fieldScaleY(view->scale.y),
      size(std::clamp(flashSize, 0, kMaxSize))
{
    sprite = new Sprite(this, texture);
    if (!sprite) return;
    sprite->mode = view->getScreenSide();
    sprite->layer = kLayer;
    const Vec2f p = view->cellToScreen(x, y);
    sprite->position = {p.x, p.y};
    sprite->u = 256.0f;
    sprite->v = 768.0f;
    sprite->width = 256.0f;
    sprite->height = 256.0f;
    sprite->updateQuad();
    sprite->pivot = {128.0f, 128.0f};
    sprite->blendMode = 2;
    sprite->scale = {0.0f, 0.0f};
    sprite->alpha = 255;
}

void NubiEraseEffTask::update()
{
    const float s = Effect2P::speedFactor();
    const float m = maxGrow(size);
    // A size of 7 gives a limit of 1.5, so at speed 1 the fade starts on the eighth update, when
    // grow passes 0.75, and lasts 12 updates.
    grow = std::min(grow + s / 10.0f, m);
    if (grow >= m * 0.5f) {
        alpha -= 255.0f * s / 12.0f;
        if (alpha <= 0.0f) {
            // Leaving here keeps a negative alpha away from the uint8_t cast below.
            TaskBase::kill(this);
            return;
        }
    }
    if (!sprite) return;
    sprite->alpha = static_cast<uint8_t>(alpha);
    sprite->scale = {fieldScaleX * grow, fieldScaleY * grow};
}

} // namespace Nubi::P2P
