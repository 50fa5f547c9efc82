#pragma once

#include "presentation/FieldBg2P.h"

#include <cstdint>

namespace Nubi::P8P {

// The background of an 8-player field: the character's picture squeezed to 380 x 689 with
// its bevel and pulse, and the three pieces of the decoration panel around it. The stage
// frame stands in for the 2-player field frame, and the picture never warps.
class FieldBg8P : public P2P::FieldBg2P {
public:
    explicit FieldBg8P(P2P::NubiField2P* owner) : FieldBg2P(owner) {}
    // Lets go of the pixels the renderer kept of it.
    ~FieldBg8P() override;

    // The picture, bevel and panel rarely change: while they stay the same, the renderer
    // copies back what it kept of them (Graphic_if::beginRetained).
    void draw() override;
    // The decoration panel (nothing without the decoration sheet or with the frame off).
    void drawPanel(Graphic_if& g);

    // Everything the picture, bevel and panel are drawn from, padding zeroed, for the
    // renderer to compare; false while the pulse runs (it changes every frame).
    struct Key {
        uint64_t picture, panel;
        int32_t pictureFilter, pictureAddress, panelFilter, panelAddress;
        float width, height, panelX, panelY;
        uint16_t colour, turnAngle;
        uint8_t flipX, flipY, showFrame, pad;
    };
    bool retainedKey(Key* key) const;
};

} // namespace Nubi::P8P
