/*
 * Feeds the drawn gauge the player's Blaze phase and level, then turns the bit mask it answers
 * into charge flash tasks, one for each set bit, placed at that segment's position.
 */
#include "presentation/cBlazeGauge.h"

#include "match/Player.h"
#include "presentation/BlazeGaugeChargeEffTask.h"
#include "presentation/cBlazeGaugeDraw.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "rules/BlazeGauge.h"

namespace Nubi::P2P {

cBlazeGauge::cBlazeGauge(NubiField2P* view) : TaskBase(3, view), field(view)
{
    drawn = new cBlazeGaugeDraw(this, view);
}

void cBlazeGauge::update()
{
    Player::NubiPlayerBase* player = field->getMatchPlayer();
    if (!drawn || !player) return;
    const BlazeGauge* gauge = player->getBlazeGauge();
    // Stepped before the mode check, so the animation runs on without a Blaze mode and only the
    // flashes are left out.
    const uint32_t charges = drawn->step(Effect2P::speedFactor(), player->isInBlazePhase(), gauge ? gauge->level : 0);
    BlazeMode2P* mode = blazeMode2P();
    if (!charges || !mode) return;
    for (int i = 0; i < cBlazeGaugeDraw::kSegments; ++i)
        if (charges & (1u << i)) new BlazeGaugeChargeEffTask(field, mode->getSegmentPosition(field->getPosition(), i));
}

} // namespace Nubi::P2P
