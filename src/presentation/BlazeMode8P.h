#pragma once

#include "presentation/BlazeMode2P.h"

// The Blaze display mode of the 8-player scene: the 2-player mode with a smaller gauge drawn
// from the 8-player frame sheet, its arc above each field's next-piece window (never
// mirrored) and a smaller charge flash.

namespace Nubi::P8P {

class cNubi8P;

class BlazeMode8P : public P2P::BlazeMode2P {
public:
    explicit BlazeMode8P(cNubi8P* scene);

    P2P::Vec2f getSegmentPosition(int displayPosition, int segment) const override;
    const P2P::BlazeSegmentRow& getSegmentRow(int segment) const override;
    float getSegmentWidth(int) const override { return 144.0f; }
    float getChargeScale() const override { return 0.35f; }
    // The 2-player textures, the gauge taken from the 8-player frame sheet.
    void reloadTextures() override;

private:
    cNubi8P* scene8P;
};

} // namespace Nubi::P8P
