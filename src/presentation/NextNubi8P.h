#pragma once

#include "presentation/NextNubi2P.h"

namespace Nubi::P8P {

// The next pieces of an 8-player field: a small window in the stage frame above the field's
// right half, cells of 36 x 36, the same places for every field.
class NextNubi8P : public P2P::NextNubi2P {
public:
    static const P2P::NextLayout kLayout8P;

    explicit NextNubi8P(P2P::NubiField2P* owner) : NextNubi2P(owner, kLayout8P) {}

protected:
    // The window's back from the 8-player frame sheet over a fresh depth buffer; it marks the
    // depth buffer where it is opaque, and the pieces show only there. The front is the frame
    // all windows share.
    void drawWindowPart(Graphic_if& g, bool back) override;
};

} // namespace Nubi::P8P
