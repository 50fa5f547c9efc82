#pragma once

#include "runtime/TaskBase.h"

// The Blaze timer of one field view (a task of group 3 under it): steps the drawn timer's
// flight once a frame while the match has the player.

namespace Nubi::P2P {

class NubiField2P;
class cBlazeTimerDraw;

class cBlazeTimer : public TaskBase {
public:
    explicit cBlazeTimer(NubiField2P* field);

    void update() override;

    NubiField2P* field;
    cBlazeTimerDraw* drawn = nullptr;
};

} // namespace Nubi::P2P
