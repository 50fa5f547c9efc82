// Every piece of the Blaze lists, at rest in each of its four turns, drawn from a painted
// atlas the way the field draws its falling piece: the painted texels of each colour land only
// on the cells the rules put that colour's blobs in, and each of those cells shows its colour. The cells come from the falling piece's own offsets by turn, so a sprite
// drawn on the wrong quarter, or a picture whose body leaves the cells it stands for, shows.

#include "PieceAtlas.h"

#include "match/Operate.h"
#include "presentation/CurrentSkin.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PieceCells.h"
#include "presentation/PieceDraw.h"
#include "presentation/RecordingGraphic.h"
#include "rules/Next.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace piece_poses_atlas_test {

namespace {

constexpr float kCellW = 64.0f, kCellH = 60.0f;
// The axis cell's top-left corner on the test screen.
constexpr float kAxisX = 400.0f, kAxisY = 300.0f;
// A blob's cell is 64 x 60 while the pictures are cut for the upright piece: turned a quarter,
// a body 64 texels wide stands 64 pixels tall in a row of 60, and the block centre it turns
// about moves by that difference too, so a turned body may reach up to 6 pixels past its cell.
constexpr float kSlack = 6.0f;

struct Shape {
    uint32_t code;
    int colours[4];
    int blobs;
    int turns;  // the single-colour four-piece turns its colour, never its cells
};

// Colours as the next queue draws them for each shape (c, d, e, f where they differ).
const Shape kShapes[] = {
    {0x200, {1, 2, 1, 1}, 2, 4}, {0x200, {3, 3, 3, 3}, 2, 4}, {0x201, {4, 4, 4, 4}, 2, 4},
    {0x201, {1, 5, 1, 1}, 2, 4}, {0x300, {1, 1, 2, 2}, 3, 4}, {0x300, {5, 5, 5, 5}, 3, 4},
    {0x301, {3, 4, 3, 4}, 3, 4}, {0x400, {2, 2, 2, 2}, 4, 1}, {0x401, {1, 1, 3, 3}, 4, 4},
    {0x402, {4, 4, 1, 2}, 4, 4}, {0x403, {5, 5, 5, 3}, 4, 4}, {0x404, {1, 2, 3, 4}, 4, 4},
};

PieceAtlas::Style testStyle(int skin)
{
    PieceAtlas::Style style;
    std::string why;
    EXPECT_TRUE(PieceAtlas::parseStyle("colour1 #e8603f\nmark1 ring\ncolour2 #4fbf5f\nmark2 triangle\n"
                                       "colour3 #3f7fe8\nmark3 diamond\ncolour4 #e8c83f\nmark4 star\n"
                                       "colour5 #a05fd0\nmark5 cross\ncorner 0.36\n",
                                       style, &why))
        << why;
    style.skin = skin;
    return style;
}

// The colour whose block holds the cell that a quad samples (0 for none).
int colourOfTexel(float u, float v)
{
    const auto& cells = PieceCellTable::normalCells();
    const auto& info = PieceCellTable::cellInfo();
    for (int i = 0; i < PieceCellTable::kCells; ++i) {
        const SpriteCell& c = cells[size_t(i)];
        if (u >= c.u && u < c.u + c.width && v >= c.v && v < c.v + c.height) return info[size_t(i)].colour;
    }
    return 0;
}

bool isEyes(float u, float v)
{
    const auto& cells = PieceCellTable::normalCells();
    for (int colour = 0; colour < PieceCellTable::kColours; ++colour) {
        const SpriteCell& c = cells[size_t(PieceCellTable::kBlockCells * colour + 17)];
        if (u >= c.u && u < c.u + c.width && v >= c.v && v < c.v + c.height) return true;
    }
    return false;
}

// What the drawn quads paint on the test screen: for each pixel the colour of the topmost
// body quad whose texel there is opaque (0 where none is).
class Screen {
public:
    Screen(const RecordingGraphic& g, const Formats::RgbaImage& atlas) : g_(g), atlas_(atlas)
    {
        // Each quad's own cell, where its top-left corner samples. The eyes are laid where the
        // skin's eye table says for each turn, over the body: they are not a blob.
        for (size_t q = 0; q < g_.vertices.size() / 4; ++q) {
            const auto& tl = g_.vertices[q * 4];
            const float cu = std::min(tl.u, g_.vertices[q * 4 + 1].u) + 0.5f;
            const float cv = std::min(tl.v, g_.vertices[q * 4 + 2].v) + 0.5f;
            colours_.push_back(isEyes(cu, cv) ? 0 : colourOfTexel(cu, cv));
        }
    }

    int colourAt(float px, float py) const
    {
        for (size_t q = colours_.size(); q-- > 0;) {
            if (colours_[q] == 0) continue;
            const auto& tl = g_.vertices[q * 4];
            const auto& tr = g_.vertices[q * 4 + 1];
            const auto& bl = g_.vertices[q * 4 + 2];
            // Solve p = tl + a (tr - tl) + b (bl - tl).
            const float ax = tr.x - tl.x, ay = tr.y - tl.y, bx = bl.x - tl.x, by = bl.y - tl.y;
            const float det = ax * by - ay * bx;
            if (std::fabs(det) < 1e-6f) continue;
            const float dx = px - tl.x, dy = py - tl.y;
            const float a = (dx * by - dy * bx) / det, b = (ax * dy - ay * dx) / det;
            if (a < 0.0f || a >= 1.0f || b < 0.0f || b >= 1.0f) continue;
            const float u = tl.u + a * (tr.u - tl.u) + b * (bl.u - tl.u);
            const float v = tl.v + a * (tr.v - tl.v) + b * (bl.v - tl.v);
            const int tu = int(std::floor(u)), tv = int(std::floor(v));
            if (tu < 0 || tv < 0 || tu >= int(atlas_.width) || tv >= int(atlas_.height)) continue;
            if (atlas_.at(uint32_t(tu), uint32_t(tv))[3] < 128) continue;
            return colours_[q];
        }
        return 0;
    }

private:
    const RecordingGraphic& g_;
    const Formats::RgbaImage& atlas_;
    std::vector<int> colours_;
};

TEST(PiecePosesAtlasTest, EveryBlazePieceInEveryTurnPaintsEachColourOnItsOwnCells)
{
    for (int skin : {0, 4, 10}) {
        const Formats::RgbaImage atlas = PieceAtlas::paint(testStyle(skin));
        Nubi::P2P::pieceDrawState = Nubi::P2P::PieceDrawState{};
        std::memcpy(Nubi::P2P::pieceDrawState.eyes, Nubi::P2P::builtInSkinEyes(skin),
                    sizeof Nubi::P2P::pieceDrawState.eyes);
        Nubi::P2P::pieceDrawState.skinId = skin;
        for (const Shape& shape : kShapes) {
            for (int turn = 0; turn < shape.turns; ++turn) {
                SCOPED_TRACE(testing::Message() << "skin " << skin << " shape 0x" << std::hex << shape.code << std::dec
                                                << " colours " << shape.colours[0] << shape.colours[1]
                                                << shape.colours[2] << shape.colours[3] << " turn " << turn);
                // The rules' cells: blob 0 on the axis, the others at the turn's offsets.
                std::map<std::pair<int, int>, int> expected;
                expected[{0, 0}] = shape.colours[0];
                for (int i = 1; i < shape.blobs; ++i) {
                    const Nubi::Operate::PieceOffset o = Nubi::Operate::kPieceOffsets[turn][i - 1];
                    expected[{o.column, o.row}] = shape.colours[i];
                }
                NextPiece piece;
                piece.shape = shape.code;
                for (int i = 0; i < 4; ++i) piece.colours[i] = shape.colours[i];
                RecordingGraphic g;
                g.reset();
                Nubi::P2P::drawPieceByCode(g, Nubi::P2P::pieceCellsNormal(), piece, kAxisX, kAxisY, 0, kCellW, kCellH,
                                           1, 1, static_cast<uint16_t>(turn * 0x4000), turn, false);
                ASSERT_FALSE(g.vertices.empty());
                const Screen screen(g, atlas);
                // Nothing of any colour outside its own cells, wherever the quads reach.
                float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
                for (const auto& v : g.vertices) {
                    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
                }
                int strays = 0;
                for (int py = int(std::floor(minY)); py <= int(maxY); ++py) {
                    for (int px = int(std::floor(minX)); px <= int(maxX); ++px) {
                        const int colour = screen.colourAt(px + 0.5f, py + 0.5f);
                        if (colour == 0) continue;
                        auto holds = [&](float x, float y) {
                            const auto it = expected.find({int(std::floor((x - kAxisX) / kCellW)),
                                                           int(std::floor((y - kAxisY) / kCellH))});
                            return it != expected.end() && it->second == colour;
                        };
                        bool near = false;
                        for (float dy = -kSlack; dy <= kSlack && !near; dy += kSlack)
                            for (float dx = -kSlack; dx <= kSlack && !near; dx += kSlack)
                                near = holds(px + 0.5f + dx, py + 0.5f + dy);
                        if (near) continue;
                        const int column = int(std::floor((px + 0.5f - kAxisX) / kCellW));
                        const int row = int(std::floor((py + 0.5f - kAxisY) / kCellH));
                        const auto it = expected.find({column, row});
                        if (++strays <= 3)
                            ADD_FAILURE() << "colour " << colour << " painted at (" << px << ", " << py << "), cell ("
                                          << column << ", " << row << ") holds "
                                          << (it == expected.end() ? 0 : it->second);
                    }
                }
                EXPECT_EQ(strays, 0);
                // Each blob's cell shows its colour over at least a quarter of it (a joined picture's
                // eyed blob sits where the skin's eyes rest, not always on its cell's centre).
                for (const auto& [cell, colour] : expected) {
                    int shown = 0, all = 0;
                    for (float y = 0.5f; y < kCellH; y += 1.0f)
                        for (float x = 0.5f; x < kCellW; x += 1.0f, ++all)
                            shown += screen.colourAt(kAxisX + float(cell.first) * kCellW + x,
                                                     kAxisY + float(cell.second) * kCellH + y) == colour;
                    EXPECT_GE(shown * 4, all) << "cell (" << cell.first << ", " << cell.second << ")";
                }
            }
        }
    }
    Nubi::P2P::pieceDrawState = Nubi::P2P::PieceDrawState{};
}

} // namespace
} // namespace piece_poses_atlas_test
