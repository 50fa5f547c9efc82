#pragma once

#include "presentation/FieldBg2P.h"

namespace Nubi::P8P {

// The background of an 8-player field: the character's picture squeezed to 380 x 689 with
// its bevel and pulse, and the three pieces of the decoration panel around it. The stage
// frame stands in for the 2-player field frame, and the picture never warps.
class FieldBg8P : public P2P::FieldBg2P {
public:
    explicit FieldBg8P(P2P::NubiField2P* owner) : FieldBg2P(owner) {}

    void draw() override;
    // The decoration panel (nothing without the decoration sheet or with the frame off).
    void drawPanel(Graphic_if& g);
};

} // namespace Nubi::P8P
