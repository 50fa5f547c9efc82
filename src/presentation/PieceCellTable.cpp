#include "presentation/PieceCellTable.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace PieceCellTable {

namespace {

struct Table {
    std::array<SpriteCell, kCells> cells{};
    std::array<CellInfo, kCells> info{};
    std::array<SpriteCell, kLossMarkCells> lossMarks{};
    std::array<SpriteCell, kWarningCells> warnings{};
    std::array<SpriteCell, kDashFigureCells> figures{};

    void set(int index, float u, float v, float w, float h, CellRole role, int colour = 0, int detail = 0)
    {
        cells[std::size_t(index)] = SpriteCell{u, v, w, h};
        info[std::size_t(index)] = CellInfo{role, uint8_t(colour), uint8_t(detail)};
    }
};

// Layout of the 2048 x 1024 atlas:
//   rows 0-4 (v = 72(c-1)): colour c's linked blobs at u = 72i, then its frames from u = 1152;
//   row 5 (v = 360): garbage, hard garbage, wall, the special kinds, the garbage fragment at
//     u = 1080 (right above colour 1's drop guide, where the pop effect looks for it);
//   column u = 1080 from v = 432: the five drop guides;
//   bands of 136 texels from v = 432: the tall joined sprites, two colours a band on the
//     left, one on the right; the small marks beside them; the animated frames below.
Table build()
{
    Table t;
    constexpr float kCellW = 64.0f, kCellH = 60.0f;
    const int frameCells[] = {16, 23, 24, 25, 26, 27, 28, 29, 30};
    for (int c = 1; c <= kColours; ++c) {
        const int base = kBlockCells * (c - 1);
        const float row = float(kPitch * (c - 1));
        for (int i = 0; i < 16; ++i) t.set(base + i, float(kPitch * i), row, kCellW, kCellH, CellRole::Blob, c, i);
        // The eyes first, then the frames.
        t.set(base + 17, 1152.0f, row, kCellW, kCellH, CellRole::Eyes, c);
        for (int j = 0; j < int(std::size(frameCells)); ++j) {
            const int cell = frameCells[j];
            const CellRole role = cell == 26 ? CellRole::Shadow : CellRole::Frame;
            const float h = cell == 29 ? 64.0f : kCellH;
            t.set(base + cell, 1152.0f + float(kPitch * (j + 1)), row, kCellW, h, role, c, cell);
        }
        t.set(base + 22, 1080.0f, 432.0f + float(kPitch * (c - 1)), 64.0f, 64.0f, CellRole::Guide, c);

        static const float bandU[kColours] = {0.0f, 504.0f, 1152.0f, 0.0f, 504.0f};
        static const float bandV[kColours] = {432.0f, 432.0f, 432.0f, 568.0f, 568.0f};
        const float u = bandU[c - 1], v = bandV[c - 1];
        t.set(base + 18, u, v, 64.0f, 120.0f, CellRole::JoinedPair, c);
        t.set(base + 19, u + 72.0f, v, 128.0f, 120.0f, CellRole::JoinedTriple, c);
        t.set(base + 20, u + 208.0f, v, 80.0f, 120.0f, CellRole::JoinedDouble, c);
        t.set(base + 21, u + 296.0f, v, 128.0f, 120.0f, CellRole::BigBlob, c);
        t.set(base + 31, u + 432.0f, v, 64.0f, 128.0f, CellRole::Frame, c, 31);
    }

    const float misc = 360.0f;
    for (int i = 0; i < 3; ++i) t.set(160 + i, float(kPitch * i), misc, kCellW, kCellH, CellRole::Garbage, 0, i);
    t.set(163, 216.0f, misc, kCellW, kCellH, CellRole::GarbageShadow);
    for (int i = 0; i < 3; ++i) t.set(175 + i, 288.0f + float(kPitch * i), misc, kCellW, kCellH, CellRole::HardGarbage, 0, i);
    t.set(178, 504.0f, misc, kCellW, kCellH, CellRole::HardShadow);
    t.set(179, 576.0f, misc, kCellW, kCellH, CellRole::Wall);
    for (int i = 0; i < 6; ++i) t.set(180 + i, 648.0f + float(kPitch * i), misc, kCellW, kCellH, CellRole::Special, 0, i);
    t.set(186, 1152.0f, misc, 64.0f, 62.0f, CellRole::Bonus, 0, 0);
    t.set(187, 1224.0f, misc, 64.0f, 62.0f, CellRole::Bonus, 0, 1);
    t.set(188, 1296.0f, misc, 64.0f, 64.0f, CellRole::Ring);
    for (int i = 0; i < 3; ++i) t.set(200 + i, 1368.0f + float(kPitch * i), misc, kCellW, kCellH, CellRole::Spark, 0, i);
    t.set(203, 1584.0f, misc, 14.0f, 20.0f, CellRole::Drop);

    for (int i = 0; i < 11; ++i) t.set(189 + i, 1152.0f + float(56 * i), 568.0f, 48.0f, 44.0f, CellRole::SmallMark, 0, i);
    // Right of the animated skin's trail pieces (u 1224 to 1360 from v 648), which come first.
    for (int i = 0; i < 6; ++i) t.set(204 + i, 1368.0f + float(48 * i), 624.0f, 40.0f, 40.0f, CellRole::TinyBlob, 0, i);
    for (int i = 0; i < 11; ++i) t.set(164 + i, float(kPitch * i), 704.0f, kCellW, kCellH, CellRole::AnimatedFrame, 0, i);

    // The row below the animated frames: loss marks on the grid from u = 0, the large
    // warning icon at u = 400 and the small ones on the grid from u = 512.
    const float marks = 776.0f;
    for (int k = 0; k < kLossMarkCells; ++k) t.lossMarks[std::size_t(k)] = SpriteCell{float(kPitch * k), marks, kCellW, kCellH};
    t.warnings[0] = SpriteCell{400.0f, marks, 104.0f, 120.0f};
    for (int k = 1; k < kWarningCells; ++k)
        t.warnings[std::size_t(k)] = SpriteCell{512.0f + float(kPitch * (k - 1)), marks, kCellW, kCellH};
    for (int k = 0; k < kDashFigureCells; ++k)
        t.figures[std::size_t(k)] = SpriteCell{1152.0f + float(kPitch * k), marks, kCellW, kCellH};
    return t;
}

const Table& table()
{
    static const Table t = build();
    return t;
}

// The animated table: the normal table with every animated cell moved to a strip of its
// four frames. The bands that keep the normal atlas's pictures (the misc row, the small marks
// and the row of loss marks and warning icons) stay where they are; the strips fill the rest,
// tallest first, each in the first free band with room on its current shelf or a new one.
std::array<SpriteCell, kCells> buildAnimated()
{
    std::array<SpriteCell, kCells> cells = table().cells;
    struct Band {
        float x0, y0, x1, y1;
        float x, y, shelf;
    };
    Band bands[] = {{0, 0, 2048, 360, 0, 0, 0},
                    {0, 424, 2048, 568, 0, 424, 0},
                    {0, 568, 1152, 672, 0, 568, 0},
                    // The animated skin's trail pieces stand at u 1224 to 1360 from v 648.
                    {0, 672, 1216, 776, 0, 672, 0},
                    {1368, 672, 2048, 776, 1368, 672, 0},
                    {0, 904, 2048, float(kAnimatedAtlasHeight), 0, 904, 0}};
    constexpr float kGap = 8.0f;
    std::array<int, kCells> order{};
    for (int i = 0; i < kCells; ++i) order[std::size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return cells[std::size_t(a)].height > cells[std::size_t(b)].height; });
    for (int index : order) {
        const int step = animatedFrameStep(index);
        if (step == 0) continue;
        SpriteCell& cell = cells[std::size_t(index)];
        const float stripWidth = float(step * (kAnimatedFrames - 1)) + cell.width + kGap;
        const float stripHeight = cell.height + kGap;
        for (Band& band : bands) {
            float x = band.x, y = band.y, shelf = band.shelf;
            if (x + stripWidth > band.x1) {
                x = band.x0;
                y += shelf;
                shelf = 0.0f;
            }
            if (y + stripHeight > band.y1 || x + stripWidth > band.x1) continue;
            cell.u = x;
            cell.v = y;
            band.x = x + stripWidth;
            band.y = y;
            band.shelf = std::max(shelf, stripHeight);
            break;
        }
        // A strip with no room keeps its place in the normal atlas; the tests that check
        // every strip lies inside the atlas and apart from the others catch that.
    }
    // Blobs never join on this skin: the joined forms of a colour show its unlinked blob.
    for (int c = 0; c < kColours; ++c)
        for (int i = 1; i < 16; ++i) cells[std::size_t(kBlockCells * c + i)] = cells[std::size_t(kBlockCells * c)];
    return cells;
}

} // namespace

int animatedFrameStep(int cell)
{
    if (cell < 0 || cell >= kCells) return 0;
    if (cell < kColours * kBlockCells) {
        // The linked forms (1-15) are never drawn: this skin joins no blobs.
        const int inBlock = cell % kBlockCells;
        if (inBlock >= 1 && inBlock <= 15) return 0;
        // The joined triple and the joined double step by two grid steps, the big blob by
        // its width plus a gap; everything else of a colour by one grid step.
        if (inBlock == 19 || inBlock == 20) return 144;
        if (inBlock == 21) return 136;
        return kPitch;
    }
    if (cell < 164) return kPitch;   // garbage and its shadow
    if (cell < 175) return 136;      // the frames that step by the big step
    return 0;
}

const std::array<SpriteCell, kCells>& animatedCells()
{
    static const std::array<SpriteCell, kCells> cells = buildAnimated();
    return cells;
}

const std::array<SpriteCell, kCells>& normalCells()
{
    return table().cells;
}

const std::array<CellInfo, kCells>& cellInfo()
{
    return table().info;
}

const std::array<SpriteCell, kLossMarkCells>& lossMarkCells()
{
    return table().lossMarks;
}

const std::array<SpriteCell, kWarningCells>& warningCells()
{
    return table().warnings;
}

const std::array<SpriteCell, kDashFigureCells>& dashFigureCells()
{
    return table().figures;
}

} // namespace PieceCellTable
