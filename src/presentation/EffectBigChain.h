#pragma once

#include "presentation/EffectFlitmarkBase.h"

// The burst behind a chain font whose count is one of the three big-chain values: small,
// middle and large.

namespace Nubi::P2P {

class EffectBigChain : public EffectFlitmarkBase {
public:
    static constexpr int kVariants = 3;

    EffectBigChain(TaskBase* parent, int variant, float x, float y);

    void prepare() override;
};

} // namespace Nubi::P2P
