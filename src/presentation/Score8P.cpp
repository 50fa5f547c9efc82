/*
 * Reuses the two-player score drawing unchanged and only replaces the position and digit spacing
 * after the base constructor has set its own.
 */
#include "presentation/Score8P.h"

#include "presentation/Layout8PCells.h"

namespace Nubi::P8P {

Score8P::Score8P(P2P::NubiField2P* owner) : Score2P(owner)
{
    baseX = Layout8POffsets::kScore.x;
    baseY = Layout8POffsets::kScore.y;
    advance = kAdvance;
}

} // namespace Nubi::P8P
