#pragma once

#include "runtime/TaskBase.h"

// The all-OK button of the handicap menu: shown while player 1 still has computer slots to
// choose for, bobbing gently; pressing it confirms them all. The caption under it names the
// key on the device of the player who presses it.

class Sprite;

namespace Nubi {

class HandiMenu;

class HandiAllRetDisp : public TaskBase {
public:
    HandiAllRetDisp(HandiMenu* menu);
    void update() override;

    Sprite* button = nullptr;
    Sprite* caption = nullptr;

private:
    void followInputDevice();

    HandiMenu* menu_;
};

} // namespace Nubi
