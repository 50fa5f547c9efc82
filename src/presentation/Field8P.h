#pragma once

#include "presentation/NubiField2P.h"

// The field task of one player of the 8-player layout: up to four fields side by side in one
// row, each 380 x 689 with cells of 63 x 57, the next-piece window above the field's right
// edge, and the backgrounds of the two right-hand fields flipped.

namespace Nubi::P8P {

class Field8P : public P2P::NubiField2P {
public:
    static constexpr float kWidth = 380.0f;
    static constexpr float kHeight = 689.0f;

    // The field of a player at a display position (taken modulo 4).
    Field8P(TaskBase* parent, int playerIndex, int displayPosition);

    void placeViews() override;
    bool flipsBackground() const override { return (displayPosition & 3) >= 2; }

protected:
    P2P::FieldNubi2P* newPieces() override;
    P2P::FieldBg2P* newBackground(bool blaze) override;
    P2P::WarningOjama2P* newWarning(int gauge) override;
    P2P::Score2P* newScore() override;
    P2P::NextNubi2P* newNext() override;
};

} // namespace Nubi::P8P
