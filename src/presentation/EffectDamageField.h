#pragma once

#include "presentation/EffectFlitmarkBase.h"

// The damage effect under a field that takes a heavy load of garbage; the wide form in
// matches of more than two players.

namespace Nubi::P2P {

class EffectDamageField : public EffectFlitmarkBase {
public:
    EffectDamageField(TaskBase* parent, bool manyPlayers, float x, float y);

    void prepare() override;
};

} // namespace Nubi::P2P
