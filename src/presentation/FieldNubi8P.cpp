#include "presentation/FieldNubi8P.h"

#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "runtime/SceneId.h"

namespace Nubi::P8P {

bool FieldNubi8P::beginDraw()
{
    if (!P2P::nubi2PScene) return false;
    if (P2P::nubi2PScene->isFieldHiddenByPause() && P2P::nubi2PScene->getMatchKind() != MatchKind::Replay) return false;
    // The small cells have no one-pixel shift.
    return owner->pushFieldTransform(0.0f, 0.0f);
}

} // namespace Nubi::P8P
