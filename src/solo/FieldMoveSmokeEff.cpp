#include "solo/FieldMoveSmokeEff.h"

#include "graphic/Sprite.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P2P {

FieldMoveSmokeEff::FieldMoveSmokeEff(NubiField2P* view, ResTex* texture) : TaskBase(6, view)
{
    if (!view || !texture) return;
    sprite = new Sprite(this, texture);
    if (!sprite) return;
    // Half the field's width left of its middle and a quarter of its height below it: at the
    // leading edge (its left side on screen, as it comes in from the right), low on the field.
    const float scaleX = view->scale.x * view->extraScale.x;
    const float scaleY = view->scale.y * view->extraScale.y;
    const float left = view->cellToScreen(0.0f, 0.0f).x;
    const float right = view->cellToScreen(6.0f, 0.0f).x;
    sprite->mode = view->getScreenSide();
    sprite->layer = 40;
    sprite->scale = {scaleX, scaleY};
    sprite->position = {left < right ? left : right, view->origin.y + view->localOffset.y + view->size.y * 0.75f * scaleY};
    showCell();
}

void FieldMoveSmokeEff::showCell()
{
    if (!sprite) return;
    sprite->u = static_cast<float>(cellOf(counter) * 128);
    sprite->v = 640.0f;
    sprite->width = 128.0f;
    sprite->height = 128.0f;
    sprite->pivot = {64.0f, 64.0f};
    sprite->updateQuad();
}

void FieldMoveSmokeEff::update()
{
    if (delay < kDelayFrames) {
        ++delay;
        return;
    }
    ++counter;
    if (counter > kLastCounter) {
        TaskBase::kill(this);
        return;
    }
    showCell();
}

} // namespace Nubi::P2P
