#pragma once

#include <array>
#include <cstdint>

// The sprite cells of the piece atlas: where each blob, frame, joined sprite and mark lies
// on a skin's texture. The piece drawers read this table and the asset generator paints the
// atlas from the very same table, so the picture and the numbers cannot disagree.
//
// Numbering: for colour c = 1..5 the cells 32(c-1) .. 32(c-1)+31 are that colour's block
// (0-15 the blob with link mask 0-15, 16 second frame, 17 the eyes of a joined sprite, 18
// joined pair, 19 joined triple, 20 joined double, 21 big blob, 22 drop guide, 23-30 further
// frames with 26 the shadow, 31 tall frame); 160-209 the other kinds (garbage, hard
// garbage, wall, the special kinds and small marks).

// One sprite cell in texels of the bound texture.
struct SpriteCell {
    float u = 0.0f;
    float v = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

namespace PieceCellTable {

constexpr int kCells = 210;
constexpr int kColours = 5;
constexpr int kBlockCells = 32;
// The atlas of a skin with the normal table.
constexpr int kAtlasWidth = 2048;
constexpr int kAtlasHeight = 1024;
// Blob cells of the normal table lie on a 72-texel grid; the frame step of animated skins.
constexpr int kPitch = 72;

// What a cell shows, so the generator knows what to paint in it.
enum class CellRole : uint8_t {
    Unused,
    Blob,          // colour blob with a link mask (the detail is the mask)
    Frame,         // colour blob frame (the detail is the cell in the block)
    Eyes,          // the mark of a joined sprite
    JoinedPair,
    JoinedTriple,
    JoinedDouble,
    BigBlob,
    Guide,
    Shadow,
    Garbage,       // detail: frame 0-2
    GarbageShadow,
    HardGarbage,   // detail: frame 0-2
    HardShadow,
    Wall,
    Special,       // kind 8 and its frames (detail: frame)
    Bonus,         // kind 19
    Ring,
    SmallMark,     // 48 x 44 (detail: 0-10)
    Spark,         // detail: 0-2
    Drop,
    TinyBlob,      // 40 x 40 (detail: 0-5)
    AnimatedFrame, // frames of the animated skin (detail: 0-10)
};

struct CellInfo {
    CellRole role = CellRole::Unused;
    uint8_t colour = 0;  // 1-5 for colour blocks, 0 otherwise
    uint8_t detail = 0;
};

// The normal table: 64 x 60 blobs on a 2048 x 1024 atlas.
const std::array<SpriteCell, kCells>& normalCells();
// What each cell of the normal table shows.
const std::array<CellInfo, kCells>& cellInfo();

// Beside the numbered cells, on the free rows below the animated frames (from v = 776): the
// loss mark over a losing column in five steps of its turn (64 x 60 each), and the
// garbage-warning icons of codes 1 to 7, largest denomination first (code 1 104 x 120, the
// others 64 x 60).
constexpr int kLossMarkCells = 5;
constexpr int kWarningCells = 7;
const std::array<SpriteCell, kLossMarkCells>& lossMarkCells();
const std::array<SpriteCell, kWarningCells>& warningCells();

// Where the garbage pop fragment lies: the colour-1 drop guide moved up by one grid step.
constexpr SpriteCell kGarbageFragment{1080.0f, 360.0f, 64.0f, 64.0f};
// On the same free row, right of the warning icons: the small piece an attack trail carries
// (and its large-piece form), then the six frames of the animated figure that the pop bursts
// of the animated-figure skin show.
constexpr SpriteCell kTrailPieceLarge{936.0f, 792.0f, 64.0f, 60.0f};
constexpr SpriteCell kTrailPiece{1008.0f, 792.0f, 64.0f, 60.0f};
// The animated skin's own trail pieces (large first), in the gap its strips leave right of
// the third band.
constexpr SpriteCell kAnimatedTrailPieceLarge{1224.0f, 648.0f, 64.0f, 60.0f};
constexpr SpriteCell kAnimatedTrailPiece{1296.0f, 648.0f, 64.0f, 60.0f};
constexpr int kDashFigureCells = 6;
const std::array<SpriteCell, kDashFigureCells>& dashFigureCells();

// The animated skin (skin 8) steps u by a frame step every eight scene frames, four frames
// in all, so each cell it animates needs its four frames side by side at that step. Its
// atlas has the normal atlas's size in width and twice its rows: the misc row, the small
// marks and the row of loss marks and warning icons stay where the normal atlas has them
// (the mark tables serve every skin), and the strips of four frames fill the rest. The
// whole atlas stays below the 16 MiB a packed file can hold.
constexpr int kAnimatedAtlasWidth = 2048;
constexpr int kAnimatedAtlasHeight = 2040;
constexpr int kAnimatedFrames = 4;
// The frame step (texels) the drawers move a cell by on the animated skin; 0 for a cell
// that is not animated there (and for the linked blob forms, which that skin never draws).
int animatedFrameStep(int cell);
// The animated skin's table: the same numbering and sizes as the normal table.
const std::array<SpriteCell, kCells>& animatedCells();

} // namespace PieceCellTable
