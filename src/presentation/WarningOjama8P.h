#pragma once

#include "presentation/WarningOjama2P.h"

namespace Nubi::P8P {

// The garbage warning of an 8-player field (draw-list layer 109, just over the stage frame):
// every field's two rows trade places the same way, none is mirrored.
class WarningOjama8P : public P2P::WarningOjama2P {
public:
    static constexpr int kLayer = 109;

    WarningOjama8P(P2P::NubiField2P* owner, int gaugeIndex);

    const P2P::Vec2f* getAnchors() const override;
};

} // namespace Nubi::P8P
