#include "presentation/PieceCells.h"

// [SECTION] atlas layout
// Colour blocks: each colour c (1..5) owns row 72 (c - 1) for its 64 x 60 cells and a band
// of 136 texels from y 360 for its tall sprites. The other kinds, the loss marks and the
// warning icons lie below them. Every cell keeps 8 texels of room around it so linear
// filtering never bleeds a neighbour in.

namespace Nubi::P2P {
namespace {

struct Tables {
    SpriteCell normal[kPieceCellCount];
    SpriteCell doubled[kPieceCellCount];
    SpriteCell marks[kMarkCellCount];
    SpriteCell marksDoubled[kMarkCellCount];
    SpriteCell warnings[kWarningCellCount];
    SpriteCell digits[kDigitCellCount];
};

void setCell(SpriteCell* table, int index, float u, float v, float w, float h) { table[index] = {u, v, w, h}; }

Tables buildTables()
{
    Tables t{};
    SpriteCell* n = t.normal;
    for (int c = 0; c < 5; ++c) {
        const int base = 32 * c;
        const float row = 72.0f * c;
        for (int i = 0; i < 16; ++i) setCell(n, base + i, 72.0f * i, row, 64, 60);
        // The small cells of the block follow the sixteen link cells on the same row.
        static constexpr int kSmall[] = {16, 17, 22, 23, 24, 25, 26, 27, 28, 30, 29};
        for (int k = 0; k < 11; ++k) {
            const int cell = kSmall[k];
            const float h = (cell == 22 || cell == 29) ? 64.0f : 60.0f;
            setCell(n, base + cell, 1152.0f + 72.0f * k, row, 64, h);
        }
        const float band = 360.0f + 136.0f * c;
        setCell(n, base + 18, 0, band, 64, 120);
        setCell(n, base + 19, 72, band, 128, 120);
        setCell(n, base + 20, 208, band, 80, 120);
        setCell(n, base + 21, 296, band, 128, 120);
        setCell(n, base + 31, 432, band, 64, 128);
    }
    // Other kinds: garbage, animated frames, hard garbage, the wall and kind 8.
    for (int k = 0; k < 20; ++k) setCell(n, 160 + k, 72.0f * k, 1048, 64, 60);
    for (int k = 0; k < 6; ++k) setCell(n, 180 + k, 72.0f * k, 1120, 64, 60);
    setCell(n, 186, 432, 1120, 64, 62);
    setCell(n, 187, 504, 1120, 64, 62);
    setCell(n, 188, 576, 1120, 64, 64);
    for (int k = 0; k < 11; ++k) setCell(n, 189 + k, 648.0f + 56.0f * k, 1120, 48, 44);
    for (int k = 0; k < 3; ++k) setCell(n, 200 + k, 1264.0f + 72.0f * k, 1120, 64, 60);
    setCell(n, 203, 1480, 1120, 14, 20);
    for (int k = 0; k < 6; ++k) setCell(n, 204 + k, 1504.0f + 48.0f * k, 1120, 40, 40);

    for (int k = 0; k < kMarkCellCount; ++k) setCell(t.marks, k, 72.0f * k, 1200, 64, 60);
    setCell(t.warnings, 0, 0, 1272, 104, 120);
    for (int k = 1; k < kWarningCellCount; ++k) setCell(t.warnings, k, 112.0f + 72.0f * (k - 1), 1272, 64, 60);

    for (int i = 0; i < kPieceCellCount; ++i) {
        const SpriteCell& s = n[i];
        t.doubled[i] = {s.u * 2, s.v * 2, s.w * 2, s.h * 2};
    }
    for (int i = 0; i < kMarkCellCount; ++i) {
        const SpriteCell& s = t.marks[i];
        t.marksDoubled[i] = {s.u * 2, s.v * 2, s.w * 2, s.h * 2};
    }

    // Digits: every row alike.
    for (int row = 0; row < 7; ++row) {
        SpriteCell* d = t.digits + 16 * row;
        for (int i = 0; i < 10; ++i) {
            const float u = 4.0f + 56.0f * (i < 5 ? i : i - 5);
            setCell(d, i, u, i < 5 ? 4.0f : 72.0f, 48, 60);
        }
        setCell(d, 10, 60, 448, 48, 60);
        for (int i = 11; i < 16; ++i) setCell(d, i, 0, 0, 54, 67);
    }
    return t;
}

const Tables& tables()
{
    static const Tables t = buildTables();
    return t;
}

// Cells of kinds 0..20: {colour cell, shadow cell, guide cell}.
int kindCell(int kind, int which)
{
    if (kind <= 0 || kind > 20) return 0;
    static constexpr int kColourOffset[3] = {0, 26, 22};
    if (kind <= 5) return 32 * (kind - 1) + kColourOffset[which];
    if (kind >= 9 && kind <= 13) return 32 * (kind - 9) + (which == 0 ? 30 : kColourOffset[which]);
    if (kind >= 14 && kind <= 18) return 32 * (kind - 14) + (which == 0 ? 30 : kColourOffset[which]);
    static constexpr int kOthers[4][3] = {{160, 163, 160}, {175, 178, 176}, {180, 185, 185}, {0, 0, 0}};
    switch (kind) {
    case 6: return kOthers[0][which];
    case 7: return kOthers[1][which];
    case 8: return kOthers[2][which];
    case 19: return 186;
    case 20: return 179;
    default: return 0;
    }
}

} // namespace

const SpriteCell* pieceCellsNormal() { return tables().normal; }
const SpriteCell* pieceCellsDouble() { return tables().doubled; }
const SpriteCell* markCellsNormal() { return tables().marks; }
const SpriteCell* markCellsDouble() { return tables().marksDoubled; }
const SpriteCell* warningCellsNormal() { return tables().warnings; }
const SpriteCell* digitCells2P() { return tables().digits; }

int colourCell(int kind) { return kindCell(kind, 0); }
int kindShadowCell(int kind) { return kindCell(kind, 1); }
int kindGuideCell(int kind) { return kindCell(kind, 2); }

} // namespace Nubi::P2P
