#pragma once

#include "presentation/CutIn2P.h"

// The cut-ins of the 8-player scene. They run exactly as the 2-player scene's: the projects
// for more than two players are chosen by the player count the scene gives at set-up.

namespace Nubi::P8P {

class CutIn8P : public P2P::CutIn2P {
public:
    explicit CutIn8P(TaskBase* scene) : CutIn2P(scene) {}
};

} // namespace Nubi::P8P
