#pragma once

#include "presentation/WarningOjama2P.h"

namespace Nubi::P8P {

// The garbage warning of an 8-player field: every field's two rows trade places the same
// way, none is mirrored. The rows stand over the top of the field, so they keep the 2-player
// layer above the field background (a layer under it, such as 109 just over the stage frame,
// would leave them hidden behind the field's picture).
class WarningOjama8P : public P2P::WarningOjama2P {
public:
    WarningOjama8P(P2P::NubiField2P* owner, int gaugeIndex);

    const P2P::Vec2f* getAnchors() const override;
};

} // namespace Nubi::P8P
