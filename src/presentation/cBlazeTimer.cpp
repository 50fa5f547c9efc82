/*
 * Advances the drawn timer's flight by the effect speed factor; while the field has no player, the
 * flight stands still.
 */
#include "presentation/cBlazeTimer.h"

#include "presentation/cBlazeTimerDraw.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P2P {

cBlazeTimer::cBlazeTimer(NubiField2P* view) : TaskBase(3, view), field(view)
{
    drawn = new cBlazeTimerDraw(this, view);
}

void cBlazeTimer::update()
{
    if (drawn && field->getPlayer()) drawn->step(Effect2P::speedFactor());
}

} // namespace Nubi::P2P
