/*
 * Supplies the attack splash to its base class: the constructor fixes the variant, prepare names
 * scene, animation and pose, and afterStart turns the player.
 */
#include "presentation/EffectAttack.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "presentation/Effect2P.h"
#include "runtime/Random.h"

namespace Nubi::P2P {

EffectAttack::EffectAttack(TaskBase* parent, int colourVariant, float px, float py)
    : EffectFlitmarkBase(parent, effect2P ? effect2P->getProject(Effect2P::kProjectAttack) : nullptr, px, py)
{
    variant = colourVariant >= 0 && colourVariant < kVariants ? colourVariant : 0;
}

const char* EffectAttack::poseOf(int v)
{
    static const char* const kPoses[kVariants] = {"typ_red", "typ_green", "typ_blue", "typ_yellow", "typ_purple"};
    return kPoses[v >= 0 && v < kVariants ? v : 0];
}

void EffectAttack::prepare()
{
    sceneName = layerName = "effect_attack";
    animationName = "in";
    poseName = poseOf(variant);
}

void EffectAttack::afterStart()
{
    // A random turn of whole degrees, as a 16-bit angle.
    const float degrees = static_cast<float>(randNext(360));
    // Pi cancels out, leaving degrees / 180 * 32768: 90 gives about 16384, while 270 gives about
    // 49152, which wraps to about -16384, the same direction.
    player->rotation = static_cast<int16_t>(static_cast<int32_t>(degrees * 3.14159265f / 180.0f * 32768.0f / 3.14159265f));
}

} // namespace Nubi::P2P
