#include "presentation/IconDisp2P.h"

#include "graphic/Sprite.h"
#include "match/NubiManager.h"

namespace Nubi::P2P {

IconDisp2P::IconDisp2P(TaskBase* manager, ResTex* const (*icons)[3], int players) : TaskBase(3, manager)
{
    static constexpr float kPlaces[2][2] = {{170.0f, 975.0f}, {1750.0f, 975.0f}};
    for (int p = 0; p < players && p < 4; ++p) {
        const int position = managerInstance ? static_cast<int>(managerInstance->getPosition(p)) : p;
        // Only the two places of this layout have an icon.
        if (position > 1 || !icons[p][0]) continue;
        for (int part = 0; part < 3; ++part) {
            Sprite* s = new Sprite(this, icons[p][part]);
            if (!s) continue;
            s->mode = 0;
            s->layer = kLayer;
            s->position = {kPlaces[position][0], kPlaces[position][1]};
            s->width = 96.0f;
            s->height = 96.0f;
            s->updateQuad();
            s->pivot = {48.0f, 48.0f};
            sprites_[p][part] = s;
        }
    }
}

} // namespace Nubi::P2P
