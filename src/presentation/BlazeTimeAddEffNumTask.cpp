/*
 * Runs a two-state animation and copies the resulting rise into the draw object it creates. Both
 * states share timer: it counts up while rising and is reloaded to count down while holding.
 */
#include "presentation/BlazeTimeAddEffNumTask.h"

#include "presentation/BlazeTimeAddEffNumDraw.h"
#include "presentation/Effect2P.h"

#include <cmath>

namespace Nubi::P2P {

BlazeTimeAddEffNumTask::BlazeTimeAddEffNumTask(TaskBase* scene, uint8_t screenSide, int frames, float x, float y,
                                               ResTex* texture)
    : TaskBase(6, scene)
{
    drawn = new BlazeTimeAddEffNumDraw(this, screenSide, frames, x, y, texture);
}

void BlazeTimeAddEffNumTask::update()
{
    const float s = Effect2P::speedFactor();
    switch (state) {
    case kRising:
        timer += s;
        // At speed factor 1 the rise falls from 96 to below 8 on the 30th update.
        rise = std::pow(0.92f, timer) * startRise;
        if (rise <= 8.0f) {
            timer = 6.0f;
            state = kHolding;
        }
        break;
    case kHolding:
        timer -= s;
        if (timer <= 0.0f) {
            // Returning here keeps the drawn object untouched after the kill.
            TaskBase::kill(this);
            return;
        }
        break;
    default: break;
    }
    if (drawn) drawn->rise = rise;
}

} // namespace Nubi::P2P
