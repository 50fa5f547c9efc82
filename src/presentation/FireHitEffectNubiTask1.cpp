/*
 * Supplies the five keyframe rows of one hit burst and builds their sprites when constructed.
 */
#include "presentation/FireHitEffectNubiTask1.h"

namespace Nubi::P2P {

// All rows start together. At frame 20 the first is half way, turned 90 degrees and at scale 1.3;
// the others end at frame 30.
const FireHitEffectBaseTask::Particle FireHitEffectNubiTask1::kTable[kParticles] = {
    {40, 0, 6, 0, 256, 256, 256, 128, 128, 0, 0, 0, 0, 0, 180, 0.1f, 2.5f, 255, 0, 10},
    {30, 0, 6, 256, 384, 128, 128, 64, 64, 0, 0, -86, -152, 0, 0, 0.0f, 2.0f, 255, 0, 10},
    {30, 0, 6, 384, 384, 128, 128, 64, 64, 0, 0, -148, -124, 0, 0, 0.0f, 2.0f, 255, 0, 10},
    {30, 0, 6, 384, 256, 128, 128, 64, 64, 0, 0, -150, 64, 0, 0, 0.0f, 2.0f, 255, 0, 10},
    {30, 0, 6, 256, 256, 128, 128, 64, 64, 0, 0, 0, -110, 0, 0, 0.0f, 3.0f, 255, 0, 10},
};

FireHitEffectNubiTask1::FireHitEffectNubiTask1(NubiField2P* view, int colour)
    : FireHitEffectBaseTask(view, kTable, kParticles, colour)
{
    buildSprites(view);
}

} // namespace Nubi::P2P
