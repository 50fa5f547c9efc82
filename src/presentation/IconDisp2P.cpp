/*
 * Builds up to three stacked sprites per player once, in the constructor, and does nothing per
 * frame. The sprites are stored by player number but placed by display position, so the two can
 * differ.
 */
#include "presentation/IconDisp2P.h"

#include "graphic/Sprite.h"
#include "match/NubiManager.h"

namespace Nubi::P2P {

IconDisp2P::IconDisp2P(TaskBase* manager, ResTex* const (*icons)[3], int players) : TaskBase(3, manager)
{
    for (int p = 0; p < players && p < 4; ++p) show(p, icons[p]);
}

void IconDisp2P::show(int player, ResTex* const icon[3])
{
    static constexpr float kPlaces[2][2] = {{170.0f, 975.0f}, {1750.0f, 975.0f}};
    if (player < 0 || player >= 4 || !icon) return;
    // Without a match manager the player number itself serves as the position.
    const int position = managerInstance ? static_cast<int>(managerInstance->getPosition(player)) : player;
    // Only the two places of this layout have an icon.
    if (position < 0 || position > 1) return;
    for (int part = 0; part < 3; ++part) {
        if (!icon[part]) continue;
        Sprite* s = new Sprite(this, icon[part]);
        s->mode = 0;
        s->layer = kLayer;
        s->position = {kPlaces[position][0], kPlaces[position][1]};
        s->width = 96.0f;
        s->height = 96.0f;
        s->updateQuad();
        // Half of the 96 size, so the position marks the icon's centre.
        s->pivot = {48.0f, 48.0f};
        sprites_[player][part] = s;
    }
}

} // namespace Nubi::P2P
