/*
 * Loads two mark textures once and, for a requested side, looks up which player's match options
 * call for them. Marks are drawn around fixed centres in the caller's current transform.
 */
#include "presentation/BoostIcon2P.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "match/NubiManager.h"
#include "online/MatchSettings.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P2P {

BoostIcon2P::BoostIcon2P(TaskBase* owner, uint32_t archive, int setLength) : y_(setLength < 2 ? -52.0f : -82.0f)
{
    for (int i = 0; i < 2; ++i) textures_[i] = ResTex::uploadedFromArchive(owner, archive, kEntries[i], 3);
}

void BoostIcon2P::draw(int side)
{
    Graphic_if* g = presentGfx();
    if (!g || !managerInstance) return;
    for (int slot = 0; slot < managerInstance->getPlayerCount() && slot < 4; ++slot) {
        // The lowest bit of the display position is the side. Slots with kind 0 are passed over,
        // so a later slot on the same side can still supply the marks; the first with a boost ends
        // the search.
        if (!managerInstance->getPlayer(slot) || static_cast<int>(managerInstance->getPosition(slot) & 1) != side) continue;
        const int kind = boostKind(matchSettings.entries[slot].options);
        if (kind == 0) continue;
        // Options value 6 gives kind 3, which draws both marks: on side 0 at -110, then -69.
        static constexpr float kX[2][2] = {{-110.0f, -69.0f}, {110.0f, 69.0f}};
        for (int i = 0; i < (hasSecondMark(kind) ? 2 : 1); ++i) {
            ResTex* t = textures_[i];
            if (!t) continue;
            const float w = t->width, h = t->height;
            g->setTexture(t);
            g->drawTexRect(kX[side & 1][i] - w / 2.0f, y_ - h / 2.0f, 0.0f, 0.0f, 0.0f, w, h);
        }
        g->setTexture(nullptr);
        return;
    }
}

} // namespace Nubi::P2P
