/*
 * Ends a streak once its draw object goes inactive or the player's drop serial moves on; the draw
 * object must be filled before the first update, since an unfilled one counts as finished.
 */
#include "presentation/NubiFallEffTask.h"

#include "presentation/Effect2P.h"
#include "presentation/NubiFallEffDraw.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P2P {

NubiFallEffTask::NubiFallEffTask(NubiField2P* view, int playerSlot, int dropSerial)
    : TaskBase(6, view), slot(static_cast<uint8_t>(playerSlot)), serial(dropSerial)
{
    draw = new NubiFallEffDraw(this, view);
}

void NubiFallEffTask::update()
{
    const bool newer = effect2P && effect2P->getFallSerial(slot) != serial;
    if (newer || !draw || !draw->active) TaskBase::kill(this);
}

} // namespace Nubi::P2P
