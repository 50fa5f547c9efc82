// The animated skin (skin 8) draws from its own cell table: a field task takes that table
// whatever its layout, and a blob drawn on it steps through four drawings of the same blob,
// never into a neighbouring cell's texels.
#include "RecordingGraphic.h"

#include "presentation/NubiField2P.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PieceCells.h"
#include "presentation/PieceDraw.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

namespace animated_skin_cells_test {

namespace {

using namespace Nubi::P2P;

class PresentAnimatedSkinCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        taskSystemInit();
        savedSkin_ = pieceDrawState.skinId;
        savedFrame_ = pieceDrawState.frame;
    }
    void TearDown() override
    {
        pieceDrawState.skinId = savedSkin_;
        pieceDrawState.frame = savedFrame_;
        taskSystemTerm();
        taskSystemInit();
    }
    int savedSkin_ = 0;
    uint32_t savedFrame_ = 0;
};

} // namespace

TEST_F(PresentAnimatedSkinCells, AFieldTakesTheTableOfItsSkinAndLayout)
{
    struct Case {
        int skin, layout;
        const SpriteCell* table;
    };
    const Case cases[] = {{0, 0, pieceCellsNormal()},   {0, 1, pieceCellsDouble()},   {0, 2, pieceCellsNormal()},
                          {8, 0, pieceCellsAnimated()}, {8, 1, pieceCellsAnimated()}, {8, 2, pieceCellsAnimated()},
                          {7, 1, pieceCellsDouble()},   {9, 0, pieceCellsNormal()}};
    for (const Case& c : cases) {
        pieceDrawState.skinId = c.skin;
        NubiField2P* field = new NubiField2P(nullptr, 0, 0);
        field->setLayoutType(c.layout);
        EXPECT_EQ(field->getPieceCells(), c.table) << "skin " << c.skin << " layout " << c.layout;
        TaskBase::kill(field);
        taskDeleteDead();
    }
}

TEST_F(PresentAnimatedSkinCells, ABlobStepsThroughItsOwnFourDrawings)
{
    RecordingGraphic g;
    const SpriteCell* cells = pieceCellsAnimated();
    const SpriteCell& blob = cells[32];  // colour 2's unlinked blob
    pieceDrawState.skinId = kAnimatedSkin;
    for (uint32_t frame = 0; frame < 40; frame += 8) {
        g.reset();
        pieceDrawState.frame = frame;
        drawCell(g, &blob, 0, 0, 0, 0, 0, 64, 60, 1, 1, 0, 72.0f);
        ASSERT_EQ(g.vertices.size(), 4u);
        const float u = g.vertices[0].u;
        const int drawing = int(frame / 8) % 4;
        EXPECT_EQ(u, blob.u + 72.0f * float(drawing)) << "frame " << frame;
        // The drawing's texels lie in the blob's own strip and in no other cell of the table.
        for (int other = 0; other < PieceCellTable::kCells; ++other) {
            const SpriteCell& o = cells[other];
            if (o.u == blob.u && o.v == blob.v) continue;  // the blob itself and its linked forms
            const int step = PieceCellTable::animatedFrameStep(other);
            const float right = o.u + float(step * (PieceCellTable::kAnimatedFrames - 1)) + o.width;
            const bool apart = u + blob.width <= o.u || right <= u || blob.v + blob.height <= o.v || o.v + o.height <= blob.v;
            EXPECT_TRUE(apart) << "frame " << frame << " reaches cell " << other;
        }
    }
}

} // namespace animated_skin_cells_test
