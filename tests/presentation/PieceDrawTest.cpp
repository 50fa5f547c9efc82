// The piece sprite functions and the cell tables, drawn into a recording renderer.
#include "RecordingGraphic.h"

#include "presentation/CurrentSkin.h"
#include "presentation/PieceCells.h"
#include "presentation/PieceDraw.h"
#include "rules/Next.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace piece_draw_test {

namespace {

using namespace Nubi::P2P;

// One row of the table below: a kind and the cell index each of the three lookups must return for
// it. Rows are filled by position, so the field order must match the columns.
struct KindCase {
    int kind, colour, shadow, guide;
};

TEST(PresentPieceCells, KindsAndColoursNameTheirCells)
{
    // Kinds 1 to 5 own blocks of 32 cells, so kind 3 has its colour at 32 * 2 = 64, its shadow at
    // 64 + 26 = 90 and its guide at 64 + 22 = 86. Kinds 9 and 13 use cell 30 of the first and
    // fifth blocks (30 and 128 + 30 = 158) but keep that block's shadow and guide. Kinds 0, 21, 43
    // and -1 answer 0, the same index as kind 1's colour, so a 0 alone does not tell an unknown
    // kind apart.
    const KindCase cases[] = {
        {0, 0, 0, 0},        {1, 0, 26, 22},       {3, 64, 90, 86},      {5, 128, 154, 150},
        {6, 160, 163, 160},  {7, 175, 178, 176},   {8, 180, 185, 185},   {9, 30, 26, 22},
        {13, 158, 154, 150}, {14, 30, 26, 22},     {18, 158, 154, 150},  {19, 186, 186, 186},
        {20, 179, 179, 179}, {21, 0, 0, 0},        {43, 0, 0, 0},        {-1, 0, 0, 0},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(colourCell(c.kind), c.colour) << c.kind;
        EXPECT_EQ(kindShadowCell(c.kind), c.shadow) << c.kind;
        EXPECT_EQ(kindGuideCell(c.kind), c.guide) << c.kind;
    }
}

TEST(PresentPieceCells, TablesHaveTheSizesTheViewsDrawAt)
{
    // Each colour has 32 cells, the first 16 lying in one row at a step of 72 texels: colour index
    // 2, cell 3 is entry 67 at u 216, v 144.
    const SpriteCell* cells = pieceCellsNormal();
    for (int c = 0; c < 5; ++c) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(cells[32 * c + i].u, 72.0f * i);
            EXPECT_EQ(cells[32 * c + i].v, 72.0f * c);
        }
        // Cells 18 to 21 are the joined sprites: pair, triple, double and the big blob. They span
        // more than one 64 x 60 blob, hence the larger sizes.
        EXPECT_EQ(cells[32 * c + 18].height, 120.0f);
        EXPECT_EQ(cells[32 * c + 19].width, 128.0f);
        EXPECT_EQ(cells[32 * c + 20].width, 80.0f);
        EXPECT_EQ(cells[32 * c + 21].width, 128.0f);
    }
    // Entry 33 is the second colour's cell 1, at u 72 in the normal table and so 144 in the double
    // one.
    EXPECT_EQ(pieceCellsDouble()[33].u, 2.0f * cells[33].u);
    EXPECT_EQ(pieceCellsDouble()[33].width, 128.0f);
    EXPECT_EQ(warningCellsNormal()[0].width, 104.0f);
    EXPECT_EQ(warningCellsNormal()[0].height, 120.0f);
    for (int k = 1; k < kWarningCellCount; ++k) EXPECT_EQ(warningCellsNormal()[k].width, 64.0f);
    // Digits: 0-4 on the first row, 5-9 on the second, 48 x 60 each.
    const SpriteCell* d = digitCells2P();
    EXPECT_EQ(d[0].u, 4.0f);
    EXPECT_EQ(d[4].u, 228.0f);
    EXPECT_EQ(d[5].v, 72.0f);
    // Digit 9 sits under digit 4, at the same u, because the second row starts its columns again
    // at digit 5.
    EXPECT_EQ(d[9].u, 228.0f);
    // Digit sets are 16 entries apart, and the seven of set 6 keeps the column of the seven in set
    // 0.
    EXPECT_EQ(d[16 * 6 + 7].u, d[7].u);
    // An index equal to the count is already one past the end, so the lookups must give null there
    // and for negative indices.
    EXPECT_EQ(cellAt(d, kDigitCellCount, kDigitCellCount), nullptr);
    EXPECT_EQ(pieceCell(cells, 210), nullptr);
    EXPECT_EQ(pieceCell(cells, -1), nullptr);
}

// The drawing functions read their skin, frame and eye table from the global pieceDrawState. It is
// put back to defaults before and after each test so that a skin chosen in one cannot alter the
// quads of the next.
class PresentPieceDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        pieceDrawState = PieceDrawState{};
        g.reset();
    }
    void TearDown() override { pieceDrawState = PieceDrawState{}; }
    RecordingGraphic g;
};

TEST_F(PresentPieceDraw, AnExactScaleOfOneKeepsTheAnchorAnyOtherScalesIt)
{
    const SpriteCell cell{10, 20, 64, 60};
    drawCell(g, &cell, 0, 0, 0, 32, 30, 64, 60, 1.0f, 1.0f, 0, 0);
    ASSERT_EQ(g.vertices.size(), 4u);
    EXPECT_EQ(g.vertices[0].x, -32.0f);
    EXPECT_EQ(g.vertices[0].y, -30.0f);
    EXPECT_EQ(g.vertices[3].x, 32.0f);
    g.reset();
    // This literal rounds to the next float above 1, and 32 times it still differs from 32. The
    // check therefore fails if the scale is compared with 1 under a tolerance.
    const float s = 1.0000001f;
    drawCell(g, &cell, 0, 0, 0, 32, 30, 64, 60, s, s, 0, 0);
    ASSERT_EQ(g.vertices.size(), 4u);
    EXPECT_EQ(g.vertices[0].x, -32.0f * s);
    EXPECT_NE(g.vertices[0].x, -32.0f);
    // Corners in strip order with the cell's texels.
    EXPECT_EQ(g.vertices[0].u, 10.0f);
    // The strip runs top left, top right, bottom left, bottom right: u 10 + 64 = 74 on the right,
    // v 20 + 60 = 80 at the bottom.
    EXPECT_EQ(g.vertices[1].u, 74.0f);
    EXPECT_EQ(g.vertices[2].v, 80.0f);
}

TEST_F(PresentPieceDraw, TheAnimatedSkinStepsItsFramesEveryEightFrames)
{
    const SpriteCell cell{100, 0, 64, 60};
    struct Case {
        int skin;
        uint32_t frame;
        float u;
    };
    // For skin 8 the expected u is 100 + 72 * ((frame / 8) % 4): frame 7 stays at 100, frame 24
    // gives 316 and frame 32 wraps back to 100. Skins 0 and 3 ignore the frame.
    const Case cases[] = {{8, 0, 100}, {8, 7, 100}, {8, 8, 172}, {8, 16, 244}, {8, 24, 316}, {8, 32, 100},
                          {0, 8, 100}, {3, 16, 100}};
    for (const Case& c : cases) {
        g.reset();
        pieceDrawState.skinId = c.skin;
        pieceDrawState.frame = c.frame;
        drawCell(g, &cell, 0, 0, 0, 0, 0, 64, 60, 1, 1, 0, 72.0f);
        ASSERT_EQ(g.vertices.size(), 4u);
        EXPECT_EQ(g.vertices[0].u, c.u) << c.skin << " " << c.frame;
    }
}

TEST_F(PresentPieceDraw, PairChildOffsetsAtQuarterAndEighthTurns)
{
    struct Case {
        uint16_t angle;
        float x, y;
    };
    // A full turn is 0x10000 and y grows downwards, so angle 0 puts the child one cell up and
    // 0x4000 one cell right. With a tolerance of 1e-6 the eighth turn must return 0.707 itself;
    // 0.7071068 would fail.
    const Case cases[] = {{0, 0, -1}, {0x4000, 1, 0}, {0x8000, 0, 1}, {0xC000, -1, 0}, {0x2000, 0.707f, -0.707f}};
    for (const Case& c : cases) {
        float x, y;
        pairChildOffset(c.angle, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-6) << c.angle;
        EXPECT_NEAR(y, c.y, 1e-6) << c.angle;
    }
}

TEST_F(PresentPieceDraw, EyeAnchorsOfTheFourQuarters)
{
    const int8_t entry[8] = {-8, -23, 7, -8, -8, 8, -23, -8};
    struct Case {
        int quarter;
        float x, y;
    };
    // The entry holds an x, y pair for each quarter. With a = 32 + 4x and b = 30 + 4y the rows fit
    // (a, b), (b, -a), (-a, -b) and (-b, a). Quarter 1 reads 7, -8, so a = 60, b = -2 and the
    // result is -2, -60.
    const Case cases[] = {{0, 0, -62}, {1, -2, -60}, {2, 0, -62}, {3, 2, -60}};
    for (const Case& c : cases) {
        float x, y;
        eyeAnchor(entry, c.quarter, 32, 30, 1, 1, &x, &y);
        EXPECT_EQ(x, c.x) << c.quarter;
        EXPECT_EQ(y, c.y) << c.quarter;
    }
}

// A skin's joined sprites carry their eyed blob where its eye table puts the eyes at rest;
// as the sprite turns the blob turns with it, so the eyes of every quarter must move from
// skin 0's by just as much as that blob's turned place moves.
TEST_F(PresentPieceDraw, EachSkinsEyesTurnWithItsEyedBlob)
{
    enum Form { Pair, Triple, Double };
    const SpriteCell* cells = pieceCellsNormal();
    // The centre of the quad drawn `index`-th (four vertices a quad), and where a texel of
    // the first quad (the body) lands.
    auto centre = [&](size_t index, float* x, float* y) {
        *x = *y = 0.0f;
        for (size_t k = 0; k < 4; ++k) {
            *x += g.vertices[index * 4 + k].x / 4.0f;
            *y += g.vertices[index * 4 + k].y / 4.0f;
        }
    };
    // Walks from the top-left vertex along the quad's own top and left edges, so the point stays
    // right however the body is turned.
    auto bodyPoint = [&](float px, float py, float w, float h, float* x, float* y) {
        const auto& tl = g.vertices[0];
        const auto& tr = g.vertices[1];
        const auto& bl = g.vertices[2];
        *x = tl.x + (tr.x - tl.x) * px / w + (bl.x - tl.x) * py / h;
        *y = tl.y + (tr.y - tl.y) * px / w + (bl.y - tl.y) * py / h;
    };
    for (int skin = 1; skin < 15; ++skin) {
        for (int colour = 1; colour <= 5; ++colour) {
            for (Form form : {Pair, Triple, Double}) {
                // For these three skins the double is expected to use the pair's cell 18 instead
                // of cell 20.
                const bool narrow = skin == 4 || skin == 10 || skin == 13;
                const int inBlock = form == Pair ? 18 : form == Triple ? 19 : narrow ? 18 : 20;
                const SpriteCell& body = cells[32 * (colour - 1) + inBlock];
                const SpriteCell& eyes = cells[32 * (colour - 1) + 17];
                for (int quarter = 0; quarter < 4; ++quarter) {
                    const uint16_t angle = static_cast<uint16_t>(quarter * 0x4000);
                    float eyeX[2], eyeY[2], blobX[2], blobY[2];
                    // Pass 0 loads skin 0's eye table and pass 1 the skin's own, while skinId
                    // stays the same in both. The body sprite is thus identical and only the eyes
                    // can move.
                    for (int k = 0; k < 2; ++k) {
                        const int8_t* table = Nubi::P2P::builtInSkinEyes(k == 0 ? 0 : skin);
                        std::memcpy(pieceDrawState.eyes, table, sizeof pieceDrawState.eyes);
                        pieceDrawState.skinId = skin;
                        g.reset();
                        if (form == Pair) drawJoinedPair(g, cells, colour, 500, 400, 0, 64, 60, 1, 1, angle, angle, false);
                        else if (form == Triple)
                            drawJoinedTriple(g, cells, colour, 500, 400, 0, 64, 60, 1, 1, angle, angle, false);
                        else drawJoinedDouble(g, cells, colour, 500, 400, 0, 64, 60, 1, 1, angle, angle, false, false);
                        ASSERT_EQ(g.vertices.size(), 8u);
                        centre(1, &eyeX[k], &eyeY[k]);
                        float px, py;
                        // The point comes back in the unturned body's texels; bodyPoint then
                        // carries it onto the quad as drawn.
                        ASSERT_TRUE(joinedEyePoint(table, colour, inBlock, body.width, body.height, eyes.width,
                                                   eyes.height, &px, &py));
                        bodyPoint(px, py, body.width, body.height, &blobX[k], &blobY[k]);
                    }
                    // Comparing movements rather than places cancels any fixed offset between the
                    // eye quad's centre and the blob's point.
                    EXPECT_NEAR(eyeX[1] - eyeX[0], blobX[1] - blobX[0], 1e-3f)
                        << "skin " << skin << " colour " << colour << " form " << form << " quarter " << quarter;
                    EXPECT_NEAR(eyeY[1] - eyeY[0], blobY[1] - blobY[0], 1e-3f)
                        << "skin " << skin << " colour " << colour << " form " << form << " quarter " << quarter;
                }
            }
        }
    }
}

NextPiece piece(uint32_t shape, int c1, int c2, int c3 = 0, int c4 = 0)
{
    NextPiece p;
    p.shape = shape;
    p.colours[0] = c1;
    p.colours[1] = c2;
    p.colours[2] = c3;
    p.colours[3] = c4;
    return p;
}

TEST_F(PresentPieceDraw, PieceClassesOutsideTwoToFourDrawNothing)
{
    // The class is the part of the shape above the low byte. All four colours are set, so an empty
    // result can only come from the class.
    const uint32_t shapes[] = {0x100, 0x500, 0x000, 0xF00};
    for (uint32_t shape : shapes) {
        g.reset();
        drawPieceByCode(g, pieceCellsNormal(), piece(shape, 1, 1, 1, 1), 0, 0, 0, 64, 60, 1, 1, 0, 0, false);
        EXPECT_TRUE(g.vertices.empty()) << shape;
    }
}

TEST_F(PresentPieceDraw, PairsDrawJoinedOrAsTwoBlobs)
{
    const SpriteCell* cells = pieceCellsNormal();
    // One colour: the joined pair sprite, its lower blob's centre on the axis cell's centre.
    drawPieceByCode(g, cells, piece(0x200, 2, 2), 100, 200, 0, 64, 60, 1, 1, 0, 0, false);
    ASSERT_EQ(g.vertices.size(), 8u);  // body, then eyes
    const SpriteCell& body = cells[32 + 18];
    EXPECT_EQ(g.vertices[0].u, body.u);
    EXPECT_EQ(g.vertices[0].v, body.v);
    EXPECT_FLOAT_EQ(g.vertices[0].x, 132.0f - 32.0f);
    // The pair sprite is 120 tall with its lower blob's centre 90 down, so its top is at 140 and
    // the lower blob fills 200 to 260, the axis cell.
    EXPECT_FLOAT_EQ(g.vertices[0].y, 230.0f - 90.0f);
    EXPECT_EQ(g.vertices[4].u, cells[32 + 17].u);
    // Two colours: the axis blob at the centre, the other one cell up.
    g.reset();
    drawPieceByCode(g, cells, piece(0x200, 1, 3), 100, 200, 0, 64, 60, 1, 1, 0, 0, false);
    ASSERT_EQ(g.vertices.size(), 8u);
    EXPECT_EQ(g.vertices[0].u, cells[0].u);
    EXPECT_FLOAT_EQ(g.vertices[0].x, 100.0f);
    EXPECT_FLOAT_EQ(g.vertices[0].y, 200.0f);
    EXPECT_EQ(g.vertices[4].v, cells[64].v);
    EXPECT_FLOAT_EQ(g.vertices[4].y, 140.0f);
    // A variant of the same colours is not joined.
    g.reset();
    drawPieceByCode(g, cells, piece(0x201, 2, 2), 100, 200, 0, 64, 60, 1, 1, 0, 0, false);
    EXPECT_EQ(g.vertices[0].u, cells[32].u);
}

TEST_F(PresentPieceDraw, ThreeAndFourBlobPiecesTakeTheirSprites)
{
    const SpriteCell* cells = pieceCellsNormal();
    struct Case {
        uint32_t shape;
        int c1, c2, c3, c4;
        int firstCell;   // the first quad's cell
        size_t quads;
    };
    // The first cell is 32 * (colour - 1) plus the sprite's place in the block: a triple of colour
    // 4 is 96 + 19. Joined sprites add a quad for their eyes, but the big blob and single blobs
    // are one quad each, so 0x402 counts pair, eyes and two blobs.
    const Case cases[] = {
        {0x300, 1, 1, 1, 0, 19, 2},        // joined triple and its eyes
        {0x300, 1, 1, 2, 0, 18, 3},        // joined pair, eyes, odd blob
        {0x301, 4, 4, 4, 0, 32 * 3 + 19, 2},
        {0x400, 5, 5, 5, 5, 32 * 4 + 21, 1},  // the big blob
        {0x401, 1, 1, 2, 2, 20, 4},        // two joined doubles with their eyes
        {0x401, 1, 1, 0, 0, 20, 2},        // no second colour: one double
        {0x402, 1, 1, 2, 3, 18, 4},
        {0x403, 1, 1, 1, 2, 19, 3},
        {0x404, 1, 2, 3, 4, 0, 4},
    };
    for (const Case& c : cases) {
        g.reset();
        drawPieceByCode(g, cells, piece(c.shape, c.c1, c.c2, c.c3, c.c4), 0, 0, 0, 64, 60, 1, 1, 0, 0, false);
        ASSERT_EQ(g.vertices.size(), 4 * c.quads) << std::hex << c.shape;
        EXPECT_EQ(g.vertices[0].u, cells[c.firstCell].u) << std::hex << c.shape;
        EXPECT_EQ(g.vertices[0].v, cells[c.firstCell].v) << std::hex << c.shape;
    }
}

TEST_F(PresentPieceDraw, StretchedAndMirroredQuads)
{
    const SpriteCell cell{8, 16, 64, 60};
    drawCellMirrored(g, &cell, 10, 20, 0, 128, 30, true);
    ASSERT_EQ(g.vertices.size(), 4u);
    // Mirroring swaps only the texels: the left edge takes 8 + 64 = 72 and the right edge 8, while
    // the corners still run from 10, 20 to 138, 50.
    EXPECT_EQ(g.vertices[0].u, 72.0f);
    EXPECT_EQ(g.vertices[1].u, 8.0f);
    EXPECT_EQ(g.vertices[3].x, 138.0f);
    EXPECT_EQ(g.vertices[3].y, 50.0f);
    g.reset();
    // A null cell, as pieceCell gives for a bad index, must draw nothing.
    drawCellStretched(g, nullptr, 0, 0, 0, 1, 1);
    EXPECT_TRUE(g.vertices.empty());
}

TEST_F(PresentPieceDraw, RotatedCellsGoOutAsTwoTriangles)
{
    const SpriteCell cell{0, 0, 64, 60};
    g.begin(2);
    emitCellRotated(g, &cell, 100, 100, 0, 32, 30, 64, 60, 1, 1, 0x4000);
    ASSERT_EQ(g.vertices.size(), 6u);
    // A quarter turn: the top-left corner (-32, -30) goes to (-30, 32) about the anchor point.
    EXPECT_NEAR(g.vertices[0].x, 70.0f, 1e-3);
    // The offset (x, y) becomes (y, -x), which is anticlockwise on screen. The same 0x4000 takes
    // pairChildOffset from up to right, the opposite way, so the two angles cannot be swapped
    // without a sign change.
    EXPECT_NEAR(g.vertices[0].y, 132.0f, 1e-3);
}

} // namespace

} // namespace piece_draw_test
