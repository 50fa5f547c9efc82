#pragma once

#include "presentation/NubiField2P.h"
#include "runtime/TaskBase.h"

class Sprite;

// The flash of a Blaze gauge segment that lights up: a glow on the segment (one layer in
// front of the gauge) that grows, holds for four frames and then fades out.

namespace Nubi::P2P {

class BlazeGaugeChargeEffTask : public TaskBase {
public:
    // A flash under a field view at a screen point.
    BlazeGaugeChargeEffTask(NubiField2P* field, Vec2f at);

    void update() override;

    NubiField2P* field;
    float elapsed = 0.0f;
    float size = 1.0f;
    float alpha = 255.0f;
    Sprite* sprite = nullptr;
};

} // namespace Nubi::P2P
