/*
 * Draws the win-point bar with its stars or win digits, and starts the effects of a newly won
 * game. The static helpers turn a side, a count and a language into sheet rectangles and screen
 * places; draw() and addWinPoint() share the star helpers, so the flying star aims at a star that
 * is drawn. addWinPoint() reads wins without changing it. Registered drawers run last, with the
 * matrix moved to the bar's centre.
 */
#include "presentation/WinBase2P.h"

#include "graphic/Graphic.h"
#include "graphic/ResTex.h"
#include "graphic/Sprite.h"
#include "match/NubiManager.h"
#include "presentation/AddWinPointEffTask.h"
#include "presentation/AddWinPointEffTask2.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"
#include "presentation/WinBaseExtension.h"
#include "runtime/AssetPath.h"

#include <utility>

namespace Nubi::P2P {

WinBase2P* winBase2P = nullptr;

namespace {

constexpr float kBarY = 954.0f;
constexpr float kStarY = 968.0f;
constexpr float kDigitY = 971.0f;
// Star x by language (0, other), side, wins needed (1, 2, 3 and more), star.
constexpr float kStarX[2][2][3][2] = {
    {{{869, 0}, {869, 825}, {869, 0}}, {{1011, 0}, {1011, 1055}, {1011, 0}}},
    {{{834, 0}, {878, 834}, {878, 0}}, {{1050, 0}, {1006, 1050}, {1006, 0}}},
};

int languageColumn(int language) { return language == 0 ? 0 : 1; }

// The display position's slot (-1: none).
int slotAt(int position)
{
    if (!managerInstance) return -1;
    for (int slot = 0; slot < managerInstance->getPlayerCount() && slot < 4; ++slot)
        if (managerInstance->getPlayer(slot) && static_cast<int>(managerInstance->getPosition(slot)) == position) return slot;
    return -1;
}

} // namespace

// Digit cells stand 30 apart on the sheet, so digit 7 starts at u = 4 + 210 = 214. An index
// outside the known cells gives the cell of digit 0.
WinBase2P::Cell WinBase2P::cell(int index, int language)
{
    const float starHeight = languageColumn(language) == 0 ? 38.0f : 36.0f;
    switch (index) {
    case kBar: return {4, 4, 384, 68};
    case kFilledStar: return {396, 4, 40, starHeight};
    case kEmptyStar: return {444, 4, 40, starHeight};
    default: break;
    }
    const int d = index - kDigit0;
    if (d < 0 || d > 9) return {4, 76, 26, 34};
    return {4.0f + 30.0f * d, 76, 26, 34};
}

// For example, language 0, side 1 and two wins needed put star 0 at x = 1011 and star 1 at x =
// 1055.
void WinBase2P::starPosition(int side, int needed, int j, int language, float* x, float* y)
{
    const int w = needed <= 1 ? 0 : (needed == 2 ? 1 : 2);
    // Only two stars exist (and one with more than two wins needed).
    const int star = w == 1 ? (j < 0 ? 0 : (j > 1 ? 1 : j)) : 0;
    *x = kStarX[languageColumn(language)][side & 1][w][star];
    *y = kStarY;
}

// A count of 42 gives two digits: on the left the 2 stands at 837 and the 4 at 810, on the right
// the 2 at 1084 and the 4 at 1057. On the right side x is filled only for the digits returned, so
// callers must not read further.
int WinBase2P::digitPositions(int side, int count, float x[3], float y[3])
{
    const int n = count < 0 ? 0 : (count > kShownWinsLimit ? kShownWinsLimit : count);
    const int digits = n >= 100 ? 3 : (n >= 10 ? 2 : 1);
    for (int i = 0; i < 3; ++i) y[i] = kDigitY;
    if ((side & 1) == 0) {
        x[0] = 837.0f;
        x[1] = 810.0f;
        x[2] = 783.0f;
    } else {
        // The right side grows to the right: its highest digit stays at 1057.
        for (int i = 0; i < digits; ++i) x[i] = 1057.0f + 27.0f * (digits - 1 - i);
    }
    return digits;
}

WinBase2P::WinBase2P(TaskBase* manager, uint32_t archive, int needed) : DrawList::Obj(manager, DrawList::defaultMode), winsNeeded(needed)
{
    texture_ = ResTex::uploadedFromArchive(manager, archive, kBarEntry, 3);
    layer = kLayer;
    winBase2P = this;
}

WinBase2P::~WinBase2P()
{
    // A newer bar may have taken over the pointer already; it must not be cleared then.
    if (winBase2P == this) winBase2P = nullptr;
}

// A negative order marks a free entry, so callers must pass 0 or more. The drawer is not owned:
// clearDrawers() has to run before a registered drawer is destroyed, or draw() would use a dead
// pointer.
bool WinBase2P::addDrawer(WinBaseExtension* drawer, int order)
{
    if (!drawer) return false;
    Entry* free = entries_[0].order < 0 ? &entries_[0] : (entries_[1].order < 0 ? &entries_[1] : nullptr);
    if (!free) return false;
    free->drawer = drawer;
    free->order = order;
    // Keeps the lower order in front: order 5 followed by order 2 ends as 2, 5. Equal orders stay
    // as registered.
    if (entries_[1].order >= 0 && entries_[1].order < entries_[0].order) std::swap(entries_[0], entries_[1]);
    return true;
}

void WinBase2P::draw()
{
    Graphic_if* g = presentGfx();
    if (!g || slotAt(0) < 0) return;
    const int language = static_cast<int>(fileGetLanguage());
    g->setBlendMode(1);
    g->setAlpha(1.0f);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setTexture(texture_);
    const Cell bar = cell(kBar, language);
    const float barX = languageColumn(language) == 0 ? 768.0f : 770.0f;
    g->drawTexRect(barX, kBarY, 0.0f, bar.u, bar.v, bar.w, bar.h);
    for (int side = 0; side < 2; ++side) {
        const int n = wins[side];
        float x = 0.0f, y = 0.0f;
        // With two or fewer wins needed the stars do the counting; a value below 1 still draws one
        // star.
        if (winsNeeded <= 2) {
            for (int j = 0; j < (winsNeeded < 1 ? 1 : winsNeeded); ++j) {
                const Cell c = cell(j < n ? kFilledStar : kEmptyStar, language);
                starPosition(side, winsNeeded, j, language, &x, &y);
                g->drawTexRect(x, y, 0.0f, c.u, c.v, c.w, c.h);
            }
            continue;
        }
        const Cell star = cell(kFilledStar, language);
        starPosition(side, winsNeeded, 0, language, &x, &y);
        g->drawTexRect(x, y, 0.0f, star.u, star.v, star.w, star.h);
        float dx[3], dy[3];
        int value = n < 0 ? 0 : (n > kShownWinsLimit ? kShownWinsLimit : n);
        const int digits = digitPositions(side, value, dx, dy);
        // Dividing by ten yields the units first, the same order in which digitPositions() lists
        // the places.
        for (int i = 0; i < digits; ++i, value /= 10) {
            const Cell d = cell(kDigit0 + value % 10, language);
            g->drawTexRect(dx[i], dy[i], 0.0f, d.u, d.v, d.w, d.h);
        }
    }
    g->setTexture(nullptr);
    g->pushMatrix();
    // Screen y grows downwards but the matrix's y grows upwards, hence the minus sign. In language
    // 0 the centre is (768 + 192, -(954 + 34)) = (960, -988).
    g->translate(barX + bar.w / 2.0f, -(kBarY + bar.h / 2.0f), 0.0f);
    for (int side = 0; side < 2; ++side)
        for (const Entry& e : entries_) {
            // Entries fill from the front, so the first free one ends the list.
            if (e.order < 0) break;
            e.drawer->draw(side);
        }
    g->popMatrix(1);
}

void WinBase2P::addWinPoint(int slot)
{
    NubiField2P* view = effect2P ? effect2P->fieldView(slot) : nullptr;
    if (!view) return;
    const int side = view->getPosition() & 1;
    const int n = wins[side];
    const int players = managerInstance ? managerInstance->getPlayerCount() : 2;
    // The win is not yet in n, so n itself is the index of the star to fill: with two needed and
    // one won, star 1. Where no such star exists the next line falls back to star 0.
    int j = n < 2 ? n : (players < 3 ? 0 : 2);
    if (winsNeeded > 2 || j >= winsNeeded) j = 0;
    const int language = static_cast<int>(fileGetLanguage());
    float x = 0.0f, y = 0.0f;
    starPosition(side, winsNeeded, j, language, &x, &y);
    const Cell star = cell(kFilledStar, language);
    const float tx = x + star.w / 2.0f;
    const float ty = y + star.h / 2.0f;
    for (int i = 0; i < 6; ++i) new AddWinPointEffTask(view, texture_, star, tx, ty, i);
    new AddWinPointEffTask2(view, texture_, star, tx, ty, side);
}

Sprite* makeWinStarSprite(TaskBase* owner, NubiField2P* view, ResTex* texture, const WinBase2P::Cell& cell,
                          uint8_t layer, float depth, float x, float y)
{
    auto* sprite = new Sprite(owner, texture);
    if (!sprite) return nullptr;
    sprite->u = cell.u;
    sprite->v = cell.v;
    sprite->width = cell.w;
    sprite->height = cell.h;
    sprite->updateQuad();
    // With the pivot at half the cell, position means the star's centre, which is what
    // addWinPoint() computes as its target.
    sprite->pivot = {cell.w / 2.0f, cell.h / 2.0f};
    sprite->mode = view->getScreenSide();
    sprite->layer = layer;
    sprite->alpha = 0;
    sprite->z = depth;
    sprite->position = {x, y};
    sprite->setVisible(false);
    return sprite;
}

} // namespace Nubi::P2P
