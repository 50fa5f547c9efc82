#pragma once

#include "presentation/EffectFlitmarkBase.h"

// The colour splash where an attack lands, in the attack's colour and at a random turn.

namespace Nubi::P2P {

class EffectAttack : public EffectFlitmarkBase {
public:
    static constexpr int kVariants = 5;

    // A splash under a parent at a screen point, variant 0 to 4 (red, green, blue, yellow,
    // purple; others red).
    EffectAttack(TaskBase* parent, int variant, float x, float y);

    void prepare() override;
    void afterStart() override;

    // The pose of a variant.
    static const char* poseOf(int variant);
};

} // namespace Nubi::P2P
