#pragma once

#include "presentation/ResultFontTask.h"

// The lose font over a losing field: it breathes sideways until it is dismissed; then, when
// its player has not yet lost the set, it tips over and falls off the screen.

namespace Nubi::P2P {

class LoseFontTask : public ResultFontTask {
public:
    LoseFontTask(Effect2P& effects, TaskBase* player, int slot) : ResultFontTask(effects, player, slot, 1) {}
    void update() override;

    int state() const { return state_; }
    float drop() const { return drop_; }

private:
    int state_ = 0;
    float drop_ = 0.0f;
    float fallSpeed_ = 0.0f;
    float gravity_ = 0.0f;
    int turn_ = 0;
};

} // namespace Nubi::P2P
