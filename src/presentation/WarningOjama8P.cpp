/*
 * Gives the 2-player warning row one fixed anchor pair, static so that the returned pointer
 * outlives the call.
 */
#include "presentation/WarningOjama8P.h"

#include "presentation/NubiField2P.h"

namespace Nubi::P8P {

WarningOjama8P::WarningOjama8P(P2P::NubiField2P* owner, int gauge) : WarningOjama2P(owner, gauge) {}

const P2P::Vec2f* WarningOjama8P::getAnchors() const
{
    static constexpr P2P::Vec2f kAnchors[2] = {{0, 0}, {-32, -30}};
    return kAnchors;
}

} // namespace Nubi::P8P
