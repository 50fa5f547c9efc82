/*
 * Draws one of three animation names for a fixed scene when the base's start() calls prepare();
 * poseName stays null, so no pose is applied.
 */
#include "presentation/EffectOjamaDrop.h"

#include "presentation/Effect2P.h"
#include "runtime/Random.h"

namespace Nubi::P2P {

EffectOjamaDrop::EffectOjamaDrop(TaskBase* parent, float px, float py)
    : EffectFlitmarkBase(parent, effect2P ? effect2P->getProject(Effect2P::kProjectOjamaDrop) : nullptr, px, py)
{
}

void EffectOjamaDrop::prepare()
{
    static const char* const kAnimations[3] = {"in_a", "in_b", "in_c"};
    sceneName = layerName = "effect_damage_ojyama";
    animationName = kAnimations[randNext(3) % 3];
}

} // namespace Nubi::P2P
