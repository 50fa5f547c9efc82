/*
 * Draws a frame counter as textured digits. draw() fetches the local player's frame from the
 * match, and render() stores it while the match runs and draws the stored value.
 */
#include "presentation/BattleHistoryTimecountDraw.h"

#include "graphic/Graphic.h"
#include "match/NubiManager.h"
#include "match/Player.h"
#include "presentation/cNubi2P.h"
#include "presentation/PresentGfx.h"
#include "presentation/TimeDigits.h"

namespace Nubi::P2P {

BattleHistoryTimecountDraw::BattleHistoryTimecountDraw(TaskBase* owner) : DrawList::Obj(owner, 0) { layer = 5; }

void BattleHistoryTimecountDraw::render(Graphic_if& g, bool running, int32_t localFrame)
{
    // Kept ahead of the texture check, so the count follows the match even when nothing can be
    // drawn; once the match stops, the last value stays.
    if (running) frame = localFrame;
    if (!texture) return;
    g.setBlendMode(1);
    g.setAlpha(1.0f);
    g.setColor(1.0f, 1.0f, 1.0f);
    g.setTexture(texture);
    g.pushMatrix();
    // The renderer negates y.
    g.translate(kX, -kY, 0.0f);
    if (TimecountDraw::mode == 1) {
        drawTime(frame);
    } else {
        // Up to ten decimal digits, right to left.
        uint32_t value = frame < 0 ? 0u : static_cast<uint32_t>(frame);
        for (int i = 0; i < 10; ++i) {
            const TimeGlyphCell& c = timeGlyphCell(static_cast<int>(value % 10));
            g.drawTexRect(-34.0f * static_cast<float>(i), 0.0f, 0.0f, c.u, c.v, c.width, c.height);
            value /= 10;
            // Tested after drawing, so zero still shows one digit. 1204 puts 4 at x 0 and 1 at
            // -102.
            if (value == 0) break;
        }
    }
    g.popMatrix(1);
}

void BattleHistoryTimecountDraw::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !nubi2PScene) return;
    Manager* manager = nubi2PScene->getManager();
    const Player::NubiPlayerBase* p = manager ? manager->getMatchPlayer(manager->getLocalSlot()) : nullptr;
    render(*g, manager && manager->isRunning(), p ? static_cast<int32_t>(p->getFrame()) : frame);
}

} // namespace Nubi::P2P
