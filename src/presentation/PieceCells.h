#pragma once

#include "presentation/PieceCellTable.h"

#include <cstdint>

// The sprite-cell tables of the match presentation beside the piece atlas's own table
// (PieceCellTable): the double-size table, the loss marks and the garbage-warning icons on
// the same atlas, the digits of the digit texture, and the kind-to-cell tables.

namespace Nubi::P2P {

constexpr int kPieceCellCount = 210;
// The loss marks (0 to 4), then the six frames of the animated figure (5 to 10).
constexpr int kMarkCellCount = 11;
constexpr int kWarningCellCount = 7;
constexpr int kDigitCellCount = 7 * 16;

// Piece cells of 64 x 60 blobs and of 128 x 120 blobs.
const SpriteCell* pieceCellsNormal();
const SpriteCell* pieceCellsDouble();
// Piece cells of the animated skin (skin 8), for every layout: its frames lie a fixed number
// of texels apart, so a doubled table would run them into each other; double-size fields
// draw these cells scaled up.
const SpriteCell* pieceCellsAnimated();
// Mark cells (loss marks and figure frames) and garbage-warning cells (codes 1 to 7 at cells 0 to 6).
const SpriteCell* markCellsNormal();
const SpriteCell* markCellsDouble();
const SpriteCell* warningCellsNormal();
// The 7 x 16 digit cells of the match's digit texture, and those of the 8-player layout
// (the small digits of the same texture, 24 x 32).
const SpriteCell* digitCells2P();
const SpriteCell* digitCells8P();

// Kind or colour to cell; indices outside 0..20 answer cell 0.
int colourCell(int kind);
int kindShadowCell(int kind);
int kindGuideCell(int kind);

// A cell of a table by number, or null when the number lies outside the table.
inline const SpriteCell* cellAt(const SpriteCell* table, int count, int index)
{
    return table && index >= 0 && index < count ? &table[index] : nullptr;
}

} // namespace Nubi::P2P
