/*
 * Supplies the big-chain burst to its base class: the constructor turns a size outside 0 to 2 into
 * 0, so prepare can index the poses without a check.
 */
#include "presentation/EffectBigChain.h"

#include "presentation/Effect2P.h"

namespace Nubi::P2P {

EffectBigChain::EffectBigChain(TaskBase* parent, int size, float px, float py)
    : EffectFlitmarkBase(parent, effect2P ? effect2P->getProject(Effect2P::kProjectBigChain) : nullptr, px, py)
{
    variant = size >= 0 && size < kVariants ? size : 0;
}

void EffectBigChain::prepare()
{
    static const char* const kPoses[kVariants] = {"typ_s", "typ_m", "typ_l"};
    sceneName = layerName = "effect_big_chain";
    animationName = "in";
    poseName = kPoses[variant];
}

} // namespace Nubi::P2P
