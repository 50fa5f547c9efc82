#pragma once

#include <cstdint>

// The sprite cells of the match presentation: where each blob, joined sprite, mark and
// warning icon lies in the piece-skin atlas, and where the digits lie in the digit texture.
// The skin art is painted from these very tables, so a new atlas keeps the numbering and
// the rectangles below.

namespace Nubi::P2P {

// A rectangle of the bound texture in texels.
struct SpriteCell {
    float u, v, w, h;
};

constexpr int kPieceCellCount = 210;
constexpr int kMarkCellCount = 5;
constexpr int kWarningCellCount = 7;
constexpr int kDigitCellCount = 7 * 16;
// The atlas the tables describe (normal size; the double-size table doubles it).
constexpr int kPieceAtlasWidth = 2048;
constexpr int kPieceAtlasHeight = 2048;

// Piece cells of 64 x 60 blobs and of 128 x 120 blobs.
const SpriteCell* pieceCellsNormal();
const SpriteCell* pieceCellsDouble();
// Loss-mark cells (5) and garbage-warning cells (codes 1 to 7 at cells 0 to 6).
const SpriteCell* markCellsNormal();
const SpriteCell* markCellsDouble();
const SpriteCell* warningCellsNormal();
// The 7 x 16 digit cells of the match's digit texture.
const SpriteCell* digitCells2P();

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
