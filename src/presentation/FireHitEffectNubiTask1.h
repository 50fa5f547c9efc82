#pragma once

#include "presentation/FireHitEffectBaseTask.h"

// The hit burst of an attack: a turning ring and four flares that fly out from the top of
// the target field (40 frames at speed 1).

namespace Nubi::P2P {

class FireHitEffectNubiTask1 : public FireHitEffectBaseTask {
public:
    static constexpr int kParticles = 5;
    static const Particle kTable[kParticles];

    FireHitEffectNubiTask1(NubiField2P* view, int colour);
};

} // namespace Nubi::P2P
