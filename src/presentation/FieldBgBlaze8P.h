#pragma once

#include "presentation/FieldBg8P.h"

namespace Nubi::P8P {

// The 8-player field background under the Blaze rule: while the field shows its Blaze side,
// the Blaze display's scrolling background alone (the stage frame stays the frame).
class FieldBgBlaze8P : public FieldBg8P {
public:
    explicit FieldBgBlaze8P(P2P::NubiField2P* owner) : FieldBg8P(owner) {}

    void draw() override;
    // The field's picture covers the field only while it is drawn: the Blaze side promises
    // nothing, or the rings and the pieces drawn over it would be cut away.
    void promiseCovers() override;
    void drawBlazeState(Graphic_if& g);
};

} // namespace Nubi::P8P
