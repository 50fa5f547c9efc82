#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;

// The "+N" of the Blaze time bonus (a task of group 6 under the match scene): it rises up
// to 88 pixels, slowing down, holds for six frames and goes.

namespace Nubi::P2P {

class BlazeTimeAddEffNumDraw;

class BlazeTimeAddEffNumTask : public TaskBase {
public:
    enum State : int { kRising = 0, kHolding = 1 };

    BlazeTimeAddEffNumTask(TaskBase* scene, uint8_t screenSide, int frames, float x, float y, ResTex* texture);

    void update() override;

    int state = kRising;
    float timer = 0.0f;
    float rise = 96.0f;
    float startRise = 96.0f;
    BlazeTimeAddEffNumDraw* drawn = nullptr;
};

} // namespace Nubi::P2P
