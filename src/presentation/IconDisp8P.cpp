/*
 * Builds the small three-part icons once, in the constructor, at one of four columns on a shared
 * row. Sprites are kept by player number, while the column comes from the display position, or
 * from the player number without a manager.
 */
#include "presentation/IconDisp8P.h"

#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "match/NubiManager.h"

namespace Nubi::P8P {

// The mask keeps the lookup inside the table: position 5 becomes 1, at x 579.
void IconDisp8P::place(int displayPosition, float* x, float* y)
{
    static constexpr float kX[4] = {161.0f, 579.0f, 999.0f, 1417.0f};
    *x = kX[displayPosition & 3];
    *y = 947.0f;
}

IconDisp8P::IconDisp8P(TaskBase* manager, ResTex* const (*icons)[3], int players) : TaskBase(3, manager)
{
    for (int p = 0; p < players && p < 4; ++p) {
        // A missing background skips all three parts of that player.
        if (!icons[p][0]) continue;
        const int position = managerInstance ? static_cast<int>(managerInstance->getPosition(p)) : p;
        float x, y;
        place(position, &x, &y);
        for (int part = 0; part < 3; ++part) {
            ResTex* texture = icons[p][part];
            Sprite* s = new Sprite(this, texture);
            if (!s) continue;
            s->mode = 0;
            s->layer = kLayer;
            s->position = {x, y};
            s->u = 0.0f;
            s->v = 0.0f;
            s->width = kSize;
            s->height = kSize;
            s->updateQuad();
            s->pivot = {kSize * 0.5f, kSize * 0.5f};
            s->scale = {kScale, kScale};
            sprites_[p][part] = s;
        }
    }
}

} // namespace Nubi::P8P
