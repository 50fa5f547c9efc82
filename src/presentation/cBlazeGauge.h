#pragma once

#include "runtime/TaskBase.h"

// The Blaze gauge of one field view (a task of group 3 under it): steps its drawn gauge once
// a frame from the player's Blaze state and gauge level, and starts the charge flash of a
// segment that lights up.

namespace Nubi::P2P {

class NubiField2P;
class cBlazeGaugeDraw;

class cBlazeGauge : public TaskBase {
public:
    explicit cBlazeGauge(NubiField2P* field);

    void update() override;

    NubiField2P* field;
    cBlazeGaugeDraw* drawn = nullptr;
};

} // namespace Nubi::P2P
