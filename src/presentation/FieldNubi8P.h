#pragma once

#include "presentation/FieldNubi2P.h"

namespace Nubi::P8P {

// The pieces of an 8-player field. An open pause menu hides them (except in a replay), but
// the display pause of the 2-player scene does not: all four fields keep drawing.
class FieldNubi8P : public P2P::FieldNubi2P {
public:
    explicit FieldNubi8P(P2P::NubiField2P* owner) : FieldNubi2P(owner) {}

protected:
    bool beginDraw() override;
};

} // namespace Nubi::P8P
