#pragma once

#include "presentation/ResultFontTask.h"

// The win font over the winner's field: it bobs by 4 pixels with the scene's clock until it
// is dismissed or its player goes.

namespace Nubi::P2P {

class WinFontTask : public ResultFontTask {
public:
    WinFontTask(Effect2P& effects, TaskBase* player, int slot) : ResultFontTask(effects, player, slot, 0) {}
    void update() override;
};

} // namespace Nubi::P2P
