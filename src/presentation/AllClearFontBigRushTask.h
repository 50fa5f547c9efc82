#pragma once

#include "presentation/AllClearFontTask.h"

// The all-clear font of a bonus all clear: it pops in and throws its stars like the Blaze
// font, then sends a bonus trail to the field's next-piece window and fades while it shrinks.

namespace Nubi::P2P {

class AllClearFontBigRushTask : public AllClearFontTask {
public:
    AllClearFontBigRushTask(Effect2P& effects, TaskBase* player, int slot, int bonus);

    void step(float a) override;

    int bonus() const { return bonus_; }
    bool trailStarted() const { return trailStarted_ != 0; }

private:
    void startTrail();

    int bonus_;
    uint8_t trailStarted_ = 0;
};

} // namespace Nubi::P2P
