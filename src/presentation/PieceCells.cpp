/*
 * Serves the sprite cell tables for pieces, marks, warnings and digits, and maps a piece kind to
 * its cell numbers. The normal and animated piece cells come straight from PieceCellTable; the
 * rest is built once, on first use, and kept in a single static that the accessors point into. A
 * kind's cell number indexes the normal, doubled and animated piece tables alike, since they share
 * one numbering.
 */
#include "presentation/PieceCells.h"

#include <cstddef>

// The loss marks, the figure frames and the warning icons are the atlas table's own (PieceCellTable), which the
// asset generator paints; the double-size marks are them scaled.

namespace Nubi::P2P {
namespace {

struct Tables {
    SpriteCell doubled[kPieceCellCount];
    SpriteCell marks[kMarkCellCount];
    SpriteCell marksDoubled[kMarkCellCount];
    SpriteCell warnings[kWarningCellCount];
    SpriteCell digits[kDigitCellCount];
    SpriteCell digits8P[kDigitCellCount];
};

void setCell(SpriteCell* table, int index, float u, float v, float w, float h) { table[index] = SpriteCell{u, v, w, h}; }

Tables buildTables()
{
    Tables t{};
    const SpriteCell* n = PieceCellTable::normalCells().data();
    // The loops below run to the atlas table's counts, so a mismatch would overrun these arrays or
    // leave cells empty.
    static_assert(kMarkCellCount == PieceCellTable::kLossMarkCells + PieceCellTable::kDashFigureCells &&
                  kWarningCellCount == PieceCellTable::kWarningCells);
    for (int k = 0; k < PieceCellTable::kLossMarkCells; ++k) t.marks[k] = PieceCellTable::lossMarkCells()[std::size_t(k)];
    // The figures follow the loss marks, in cells 5 to 10.
    for (int k = 0; k < PieceCellTable::kDashFigureCells; ++k)
        t.marks[PieceCellTable::kLossMarkCells + k] = PieceCellTable::dashFigureCells()[std::size_t(k)];
    for (int k = 0; k < kWarningCellCount; ++k) t.warnings[k] = PieceCellTable::warningCells()[std::size_t(k)];

    for (int i = 0; i < kPieceCellCount; ++i) {
        const SpriteCell& s = n[i];
        // Position scales along with size, so the cell fits a texture twice as large: u 72, width
        // 64 becomes u 144, width 128.
        t.doubled[i] = SpriteCell{s.u * 2, s.v * 2, s.width * 2, s.height * 2};
    }
    // Reads t.marks, so it has to run after both mark loops above.
    for (int i = 0; i < kMarkCellCount; ++i) {
        const SpriteCell& s = t.marks[i];
        t.marksDoubled[i] = SpriteCell{s.u * 2, s.v * 2, s.width * 2, s.height * 2};
    }

    // Digits: every row alike.
    for (int row = 0; row < 7; ++row) {
        // Each row takes 16 entries, so the digit tables need room for at least 112.
        SpriteCell* d = t.digits + 16 * row;
        for (int i = 0; i < 10; ++i) {
            // Two lines of five digits: 7 lies at u = 4 + 56 * 2 = 116, v = 72.
            const float u = 4.0f + 56.0f * (i < 5 ? i : i - 5);
            setCell(d, i, u, i < 5 ? 4.0f : 72.0f, 48, 60);
        }
        setCell(d, 10, 60, 448, 48, 60);
        for (int i = 11; i < 16; ++i) setCell(d, i, 0, 0, 54, 67);
        // The small digits stand in one row from (4, 148), 28 apart, the multiplication sign
        // after them.
        SpriteCell* s = t.digits8P + 16 * row;
        for (int i = 0; i < 11; ++i) setCell(s, i, 4.0f + 28.0f * i, 148, 24, 32);
        // Cells 11 to 15 are copied from the large digits' row, which must already be filled.
        for (int i = 11; i < 16; ++i) s[i] = d[i];
    }
    return t;
}

// The static lives until the program ends, so pointers handed out by the accessors stay valid.
const Tables& tables()
{
    static const Tables t = buildTables();
    return t;
}

} // namespace

const SpriteCell* pieceCellsAnimated()
{
    return PieceCellTable::animatedCells().data();
}

namespace {

// Cells of kinds 0..20: {colour cell, shadow cell, guide cell}.
int kindCell(int kind, int which)
{
    // Cell 0 is also colour 1's unlinked blob, so a result of 0 does not by itself tell an unknown
    // kind from kind 1.
    if (kind <= 0 || kind > 20) return 0;
    static constexpr int kColourOffset[3] = {0, 26, 22};
    if (kind <= 5) return 32 * (kind - 1) + kColourOffset[which];
    // These kinds swap only the colour cell and keep their colour's shadow and guide: kind 10
    // gives 62, 58 and 54. Kinds 14 to 18 yield the same cells as 9 to 13.
    if (kind >= 9 && kind <= 13) return 32 * (kind - 9) + (which == 0 ? 30 : kColourOffset[which]);
    if (kind >= 14 && kind <= 18) return 32 * (kind - 14) + (which == 0 ? 30 : kColourOffset[which]);
    static constexpr int kOthers[4][3] = {{160, 163, 160}, {175, 178, 176}, {180, 185, 185}, {0, 0, 0}};
    switch (kind) {
    case 6: return kOthers[0][which];
    case 7: return kOthers[1][which];
    case 8: return kOthers[2][which];
    // Kinds 19 and 20 use one cell for colour, shadow and guide alike.
    case 19: return 186;
    case 20: return 179;
    default: return 0;
    }
}

} // namespace

const SpriteCell* pieceCellsNormal() { return PieceCellTable::normalCells().data(); }
const SpriteCell* pieceCellsDouble() { return tables().doubled; }
const SpriteCell* markCellsNormal() { return tables().marks; }
const SpriteCell* markCellsDouble() { return tables().marksDoubled; }
const SpriteCell* warningCellsNormal() { return tables().warnings; }
const SpriteCell* digitCells2P() { return tables().digits; }
const SpriteCell* digitCells8P() { return tables().digits8P; }

int colourCell(int kind) { return kindCell(kind, 0); }
int kindShadowCell(int kind) { return kindCell(kind, 1); }
int kindGuideCell(int kind) { return kindCell(kind, 2); }

} // namespace Nubi::P2P
