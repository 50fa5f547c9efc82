/*
 * Draws a win box above the 8-player fields and starts the effects of a newly won game.
 * boxPieces() decides which cells a box consists of, and drawBoxes() places them at the origin of
 * the player's field in one batch. draw() binds the frame sheet first, then lets the optional
 * drawer add to the boxes. Win counts are read from the scene by slot, while places on screen go
 * by position.
 */
#include "presentation/WinBase8P.h"

#include "graphic/Graphic.h"
#include "match/NubiManager.h"
#include "presentation/AddWinPointEffTask.h"
#include "presentation/AddWinPointEffTask2.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/WinBase2P.h"
#include "presentation/cNubi8P.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"

#include <algorithm>

namespace Nubi::P8P {

WinBase8P* winBase8P = nullptr;

WinBase8P::WinBase8P(cNubi8P* owner) : DrawList::Obj(owner, 0), scene(owner)
{
    layer = kLayer;
    winBase8P = this;
}

WinBase8P::~WinBase8P()
{
    if (winBase8P == this) winBase8P = nullptr;
}

// Takes the wins before the new one: with two needed, one win already held points to the second
// star, while other counts point to the first.
Vec2f WinBase8P::nextStarOffset(int winsNeeded, int wins)
{
    if (winsNeeded == 1) return Layout8POffsets::kOneStar;
    if (winsNeeded == 2) return Layout8POffsets::kTwoStars[wins == 1 ? 1 : 0];
    return Layout8POffsets::kManyStar;
}

void WinBase8P::addWinPoint(int slot)
{
    P2P::NubiField2P* view = P2P::effect2P ? P2P::effect2P->fieldView(slot) : nullptr;
    if (!view || !scene || !scene->getManager()) return;
    const Vec2f origin = Layout8PCells::fieldOrigin(view->getPosition());
    const Vec2f at = nextStarOffset(scene->getManager()->getGamesPerSet(), scene->getPlayerWins(slot));
    const Cell8P& c = Layout8PCells::kStarOn;
    const P2P::WinBase2P::Cell star{c.u, c.v, c.w, c.h};
    const float x = origin.x + at.x + c.w / 2.0f;
    const float y = origin.y + at.y + c.h / 2.0f;
    ResTex* texture = scene->getFrameTexture();
    for (int i = 0; i < 6; ++i) new P2P::AddWinPointEffTask(view, texture, star, x, y, i);
    // The last argument is the field position here, where the 2-player bar passes a side.
    new P2P::AddWinPointEffTask2(view, texture, star, x, y, view->getPosition());
}

// The fullest box has the box, one star and three digits, which is exactly the five entries of
// out. With three or more needed, 42 wins give four pieces: box, star, 2, 4.
int WinBase8P::boxPieces(int winsNeeded, int wins, Piece out[5])
{
    int n = 0;
    out[n++] = {Layout8PCells::kWinBox, Layout8POffsets::kWinBox};
    if (winsNeeded <= 0) return n;
    if (winsNeeded == 1) {
        out[n++] = {wins > 0 ? Layout8PCells::kStarOn : Layout8PCells::kStarOff, Layout8POffsets::kOneStar};
        return n;
    }
    if (winsNeeded == 2) {
        for (int j = 0; j < 2; ++j)
            out[n++] = {wins > j ? Layout8PCells::kStarOn : Layout8PCells::kStarOff, Layout8POffsets::kTwoStars[j]};
        return n;
    }
    out[n++] = {Layout8PCells::kStarOn, Layout8POffsets::kManyStar};
    int value = std::clamp(wins, 0, kShownWinsLimit);
    // Units first from the right; leading zeros are left out.
    for (int d = 0; d < 3; ++d) {
        out[n++] = {Layout8PCells::winDigit(value % 10), Layout8POffsets::kWinDigits[d]};
        value /= 10;
        // Tested after the digit is written, so a count of 0 still shows one 0.
        if (value == 0) break;
    }
    return n;
}

void WinBase8P::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || !scene || !scene->getFrameTexture() || !scene->getManager()) return;
    g->setBlendMode(1);
    g->setAlpha(1.0f);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setTexture(scene->getFrameTexture());
    drawBoxes(*g);
    if (!drawer) return;
    Manager* manager = scene->getManager();
    const int count = std::min(manager->getPlayerCount(), Layout8PCells::kPositions);
    for (int position = 0; position < count; ++position) {
        const Vec2f o = Layout8PCells::fieldOrigin(position);
        const Cell8P& box = Layout8PCells::kWinBox;
        // Pushed and popped per box, so that the offsets do not add up from one field to the next.
        g->pushMatrix();
        g->translate(o.x + Layout8POffsets::kWinBox.x + box.w / 2.0f, -(o.y + Layout8POffsets::kWinBox.y + box.h / 2.0f),
                     0.0f);
        drawer->draw(position);
        g->popMatrix(1);
    }
}

// Relies on draw() having checked scene and its manager and bound the frame sheet; neither is
// tested here.
void WinBase8P::drawBoxes(Graphic_if& g) const
{
    Manager* manager = scene->getManager();
    const int count = std::min(manager->getPlayerCount(), Layout8PCells::kPositions);
    const int needed = manager->getGamesPerSet();
    P2P::beginQuadBatch(g);
    for (int p = 0; p < count; ++p) {
        // p is a slot: its position picks the field, while the win count below is looked up by the
        // slot itself.
        const Vec2f o = Layout8PCells::fieldOrigin(static_cast<int>(manager->getPosition(p)));
        Piece pieces[5];
        const int n = boxPieces(needed, scene->getPlayerWins(p), pieces);
        for (int i = 0; i < n; ++i) {
            const Piece& c = pieces[i];
            P2P::emitTexQuad(g, o.x + c.at.x, o.y + c.at.y, 0.0f, c.cell.w, c.cell.h, c.cell.u, c.cell.v, c.cell.w, c.cell.h);
        }
    }
    P2P::endQuadBatch(g);
}

} // namespace Nubi::P8P
