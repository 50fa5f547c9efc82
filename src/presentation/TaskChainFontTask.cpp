/*
 * Replaces the base font's rise with a sideways shrink when the flag is set, reusing the state
 * kThird for it and leaving all other states to ChainFontTask.
 */
#include "presentation/TaskChainFontTask.h"

#include "presentation/Effect2P.h"

namespace Nubi::P2P {

void TaskChainFontTask::enterRise()
{
    if (shrink) {
        setState(kThird);
        return;
    }
    ChainFontTask::enterRise();
}

void TaskChainFontTask::step()
{
    if (stateIndex != kThird) {
        ChainFontTask::step();
        return;
    }
    // At speed factor 1 a width of 1 is gone after four steps, and the task then kills itself.
    scaleX -= 0.25f * Effect2P::speedFactor();
    if (scaleX <= 0.0f) TaskBase::kill(this);
}

} // namespace Nubi::P2P
