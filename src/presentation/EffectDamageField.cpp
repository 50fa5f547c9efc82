/*
 * Supplies the names that the base's start() plays; the constructor only records the two- or
 * four-player form, which prepare() later turns into the pose name.
 */
#include "presentation/EffectDamageField.h"

#include "presentation/Effect2P.h"

namespace Nubi::P2P {

EffectDamageField::EffectDamageField(TaskBase* parent, bool manyPlayers, float px, float py)
    : EffectFlitmarkBase(parent, effect2P ? effect2P->getProject(Effect2P::kProjectDamageField) : nullptr, px, py)
{
    variant = manyPlayers ? 1 : 0;
}

void EffectDamageField::prepare()
{
    sceneName = layerName = "effect_damage_field";
    animationName = "in";
    poseName = variant == 1 ? "typ_4p" : "typ_2p";
}

} // namespace Nubi::P2P
