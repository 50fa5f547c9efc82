/*
 * Draws a player's score under its field, and on request two win counts in the same glyph style.
 * The constructor derives a side-dependent x and a glyph row from the field. From then on draw()
 * sets up the field's transform, drawDigits() turns the score's codes into textured quads, and
 * draw() restores matrix and colour. Texture, cells and counts come from the scene when there is
 * one. Without it the texture is null, the cells come from the built-in table and the counts are
 * 0.
 */
#include "presentation/Score2P.h"

#include "graphic/Graphic.h"
#include "match/Player.h"
#include "online/MatchSettings.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "presentation/PieceCells.h"
#include "presentation/PieceDraw.h"
#include "presentation/PresentGfx.h"
#include "rules/Score.h"

namespace Nubi::P2P {

namespace {
// Reads 4 bits as two's complement: 0 to 7 stay as they are, 8 to 15 become -8 to -1, so 0xF steps
// back by one.
int signedNibble(int n) { return n >= 8 ? n - 16 : n; }
}

// The field must not be null, since its screen side, position and index are read here. An odd
// display position starts at x 0, an even one at 78. Each glyph row holds 16 cells, so player 0
// begins at cell 32.
Score2P::Score2P(NubiField2P* field)
    : DrawList::Obj(field, field->getScreenSide()),
      owner(field),
      baseX((field->displayPosition & 1) ? 0.0f : 78.0f),
      row((field->playerIndex + 2) * 16)
{
    layer = kLayer;
}

void Score2P::draw()
{
    Graphic_if* g = presentGfx();
    if (!g) return;
    const float ex = matchSettings.playerCount > 2 ? -owner->localOffset.x : 0.0f;
    // A failed push must return before popMatrix, which pairs only with a push that succeeded.
    if (!owner->pushPlainTransform(ex, 0.0f)) return;
    drawDigits(*g);
    g->popMatrix(1);
    g->setColor(1.0f, 1.0f, 1.0f);
}

void Score2P::drawDigits(Graphic_if& g)
{
    g.setTexture(nubi2PScene ? nubi2PScene->getDigitTexture() : nullptr);
    Player::IPlayer* player = owner->getPlayer();
    Score::IBase* score = player ? player->getScore() : nullptr;
    const SpriteCell* cells = nubi2PScene ? nubi2PScene->getDigitCells() : digitCells2P();
    if (!score || !cells) return;
    // The counter holds what the area shows: after a link its points, the sign and its
    // multiplier, and from the next fall the total with its leading zeros. Points added between
    // (a held soft drop) show when the counter next splits the total, not as they come.
    const int32_t* codes = score->getDigits();
    // Rows past the table (more than five players) fall back to the first row.
    const SpriteCell* rowCells = cells + (row >= 0 && row + 16 <= kDigitCellCount ? row : 0);
    float x = baseX, y = baseY;
    beginQuadBatch(g);
    for (int i = 0; i < kDigits; ++i) {
        // The offsets add up: a step moves its own digit and every later one, because x and y are
        // never reset inside the loop.
        x += static_cast<float>(signedNibble(digitOffsets[i] & 0xF));
        y += static_cast<float>(signedNibble(digitOffsets[i] >> 4));
        // Codes are one above their cell index, so code 1 picks cell 0 of the row. Code 0 draws
        // nothing but still advances x, which keeps the columns fixed.
        if (const SpriteCell* c = codes[i] != 0 ? cellAt(rowCells, 16, codes[i] - 1) : nullptr)
            emitTexQuad(g, x, y, 0.0f, c->width, c->height, c->u, c->v, c->width, c->height);
        x += advance;
    }
    endQuadBatch(g);
}

void Score2P::drawCounts(Graphic_if& g)
{
    g.setTexture(nubi2PScene ? nubi2PScene->getDigitTexture() : nullptr);
    const SpriteCell* cells = nubi2PScene ? nubi2PScene->getDigitCells() : digitCells2P();
    // Unlike drawDigits(), a row outside the table draws nothing here instead of falling back to
    // the first row.
    if (!cells || row < 0 || row + 16 > kDigitCellCount) return;
    const SpriteCell& digit = cells[row];
    const SpriteCell& lead = cells[row + 13];
    const SpriteCell& split = cells[row + 11];
    const float w = digit.width;
    // The lead mark starts 6 left of baseX, so this puts the first number one unit after the
    // mark's right edge. The split mark then follows three digit widths later and gets one digit
    // width before the second number.
    const float m = lead.width + 1.0f - 6.0f;
    beginQuadBatch(g);
    emitTexQuad(g, baseX - 6.0f, baseY, 0.0f, lead.width, lead.height, lead.u, lead.v, lead.width, lead.height);
    emitTexQuad(g, baseX + m + 3.0f * w, baseY, 0.0f, split.width, split.height, split.u, split.v, split.width,
                split.height);
    endQuadBatch(g);
    const int digitRow = row / 16;
    owner->drawNumber(baseX + m, baseY, 0.0f, getPlayerCount(owner->playerIndex) + addends[0], 100, digitRow, false,
                      cells);
    owner->drawNumber(baseX + m + 4.0f * w, baseY, 0.0f, getSharedCount() + addends[1], 100, digitRow, false, cells);
}

int Score2P::getPlayerCount(int player) const { return nubi2PScene ? nubi2PScene->getPlayerWins(player) : 0; }

int Score2P::getSharedCount() const { return nubi2PScene ? nubi2PScene->winStreakCount : 0; }

} // namespace Nubi::P2P
