#pragma once

#include "presentation/EffectFlitmarkBase.h"

// The splash where a garbage blob lands, one of three at random.

namespace Nubi::P2P {

class EffectOjamaDrop : public EffectFlitmarkBase {
public:
    EffectOjamaDrop(TaskBase* parent, float x, float y);

    void prepare() override;
};

} // namespace Nubi::P2P
