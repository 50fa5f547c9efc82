/*
 * Finds the player at a display position and draws that player's boost marks as cells of the
 * scene's shared frame sheet. The option decoding comes from the two-player icon, so both layouts
 * agree on which kinds have a second mark.
 */
#include "presentation/BoostIcon8P.h"

#include "graphic/Graphic.h"
#include "match/NubiManager.h"
#include "online/MatchSettings.h"
#include "presentation/BoostIcon2P.h"
#include "presentation/Layout8PCells.h"
#include "presentation/cNubi8P.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P8P {

int BoostIcon8P::markCount(uint16_t options)
{
    const int kind = P2P::BoostIcon2P::boostKind(options);
    if (kind == 0) return 0;
    return P2P::BoostIcon2P::hasSecondMark(kind) ? 2 : 1;
}

void BoostIcon8P::draw(int position)
{
    Graphic_if* g = presentGfx();
    Manager* manager = scene ? scene->getManager() : nullptr;
    ResTex* sheet = scene ? scene->getFrameTexture() : nullptr;
    if (!g || !manager || !sheet) return;
    static constexpr Cell8P kMarks[2] = {{538, 832, 38, 32}, {496, 832, 38, 32}};
    static constexpr float kX[2] = {115.0f, 153.0f};
    static constexpr float kY = -1.0f;
    for (int slot = 0; slot < manager->getPlayerCount() && slot < Layout8PCells::kPositions; ++slot) {
        // Both positions are reduced to 0..3 before comparing. The first matching slot ends the
        // search even when it has no marks.
        if (!manager->getPlayer(slot) || static_cast<int>(manager->getPosition(slot) & 3) != (position & 3)) continue;
        const int marks = markCount(matchSettings.entries[slot].options);
        g->setTexture(sheet);
        for (int i = 0; i < marks; ++i) {
            const Cell8P& c = kMarks[i];
            // Centres become top-left corners: mark 0 spans 96 to 134 and mark 1 starts at 134, so
            // the two touch without overlapping.
            g->drawTexRect(kX[i] - c.w / 2.0f, kY - c.h / 2.0f, 0.0f, c.u, c.v, c.w, c.h);
        }
        return;
    }
}

} // namespace Nubi::P8P
