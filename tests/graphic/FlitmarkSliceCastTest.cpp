/*
 * Checks how a slice cast, a panel cut into a grid, turns its column and row sizes, colours, crops
 * and anchors into the cells handed to the drawer. The tests describe a 3 × 3 panel, load it in a
 * layer and in part change it through setters. The cell array is brought up to date by the layer's
 * update, so that call has to stand between a change and the reading of cells. Cells run row by
 * row: index = row × 3 + column.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphic/Flitmark/Cast2D.h"
#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/DrawInterface.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/Flitmark/SliceCast.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/FlitmarkCastOps.h"
#include "support/FlitmarkLayoutFixture.h"

namespace flitmark_slice_cast_test {

namespace {

using namespace Flitmark;

class CellDraw : public DrawInterface {
public:
    void beginScene() override {}
    void endScene() override {}
    void drawCell2D(const FMS_CELL2D* cells, uint32_t count, TextureList* const*) override
    {
        batches.push_back(count);
        (void)cells;
    }
    void drawCell3D(const FMS_CELL3D*, uint32_t count, TextureList* const*) override { batches.push_back(count); }
    std::vector<uint32_t> batches;
};

class SliceCastTest : public FlitmarkLayoutTest {
protected:
    // The raw pointer outlives the temporary handle from findCast, so it is good only as long as
    // the layer keeps the cast; fetch it again after a reload. Null when no layer is loaded.
    Cast* panel() const { return layer ? layer->findCast("panel").get() : nullptr; }
    SliceCast* slice() const { return asSliceCast(panel()); }
    // Fits 2D layers, since the cells of a 3D layer have another type. A missing panel is not
    // caught here, so a test has to assert its load first.
    const FMS_CELL2D* cells() const { return static_cast<const FMS_CELL2D*>(panel()->getCells()); }
    swif::Layer oneCast(const swif::Cast& c)
    {
        swif::Layer description;
        description.name = "l";
        swif::addCast(description, c);
        return description;
    }
};

TEST_F(SliceCastTest, FixedCornersKeepTheirSizeAndTheMiddleTakesTheRest)
{
    ASSERT_TRUE(loadLayer(oneCast(swifNinePanel(100.0f, 60.0f))));
    ASSERT_NE(slice(), nullptr);
    EXPECT_EQ(panel()->getCellCount(), 9u);
    EXPECT_FLOAT_EQ(slice()->defaultColumnWidth(), 68.0f);
    EXPECT_FLOAT_EQ(slice()->defaultRowHeight(), 28.0f);
    layer->update(0.0f);
    const FMS_CELL2D* c = cells();
    ASSERT_NE(c, nullptr);
    // The outer columns and rows keep 16 and the middle gets the rest: 100 - 2 · 16 = 68 and 60 -
    // 2 · 16 = 28. The column edges are therefore 0, 16, 16 + 68 = 84 and 100.
    const float xs[4] = {0.0f, 16.0f, 84.0f, 100.0f};
    const float ys[4] = {0.0f, 16.0f, 44.0f, 60.0f};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const FMS_CELL2D& cell = c[row * 3 + column];
            // Corners are numbered top-left 0, bottom-left 1, top-right 2, bottom-right 3, so 0
            // and 3 pin the whole rectangle.
            EXPECT_FLOAT_EQ(cell.positions[0][0], xs[column]);
            EXPECT_FLOAT_EQ(cell.positions[0][1], ys[row]);
            EXPECT_FLOAT_EQ(cell.positions[3][0], xs[column + 1]);
            EXPECT_FLOAT_EQ(cell.positions[3][1], ys[row + 1]);
            EXPECT_FLOAT_EQ(cell.vertices[3].position[0], xs[column + 1]) << "the vertex block follows";
        }
    }
    // Point 4 is the centre of cell 4: (16 + 84) / 2 = 50 and (16 + 44) / 2 = 30.
    EXPECT_FLOAT_EQ(slice()->getAnchorPoint(4).x, 50.0f);
    EXPECT_FLOAT_EQ(slice()->getAnchorPoint(4).y, 30.0f);

    // Resizing moves only what is not fixed.
    slice()->setSize(200.0f, 60.0f);
    layer->update(0.0f);
    // The middle column grows to 200 - 32 = 168, so the right one starts at 16 + 168 = 184 and is
    // still 16 wide. `c` was fetched before the resize, so this also relies on the update writing
    // into the same array.
    EXPECT_FLOAT_EQ(c[2].positions[0][0], 184.0f);
    EXPECT_FLOAT_EQ(c[2].positions[2][0], 200.0f);
}

TEST_F(SliceCastTest, ScreensAskAPanelForItsRectangleAroundItsPosition)
{
    swif::Cast c = swifNinePanel(100.0f, 60.0f);
    c.data.position[0] = 200.0f;
    c.data.position[1] = -40.0f;
    ASSERT_TRUE(loadLayer(oneCast(c)));
    layer->update(0.0f);
    float topLeft[2] = {0.0f, 0.0f}, size[2] = {0.0f, 0.0f};
    // The rectangle is centred on the position: left is 200 - 100 / 2 = 150, top is -40 + 60 / 2 =
    // -10. After the resize to 40 × 20 the same sums give 180 and -30.
    ASSERT_TRUE(flitGetCastBounds(layer->findCast("panel"), topLeft, size));
    EXPECT_FLOAT_EQ(size[0], 100.0f);
    EXPECT_FLOAT_EQ(size[1], 60.0f);
    EXPECT_FLOAT_EQ(topLeft[0], 150.0f) << "y grows upward: the top-left is left of and above the centre";
    EXPECT_FLOAT_EQ(topLeft[1], -10.0f);

    slice()->setSize(40.0f, 20.0f);
    layer->update(0.0f);
    ASSERT_TRUE(flitGetCastBounds(layer->findCast("panel"), topLeft, nullptr));
    EXPECT_FLOAT_EQ(topLeft[0], 180.0f);
    EXPECT_FLOAT_EQ(topLeft[1], -30.0f);
}

TEST_F(SliceCastTest, AllFixedColumnsAndRowsHaveNoDefaultSize)
{
    swif::Cast c = swifNinePanel(100.0f, 60.0f);
    // With three fixed columns and rows none is left to share the rest, so both defaults are 0.
    // Column 1 then starts and ends at 16, and column 2 starts there too.
    c.slice.fixedColumns = 3;
    c.slice.fixedRows = 3;
    ASSERT_TRUE(loadLayer(oneCast(c)));
    EXPECT_EQ(slice()->defaultColumnWidth(), 0.0f);
    EXPECT_EQ(slice()->defaultRowHeight(), 0.0f);
    layer->update(0.0f);
    EXPECT_FLOAT_EQ(cells()[4].positions[3][0], 16.0f) << "the middle column is 0 wide";
    EXPECT_FLOAT_EQ(cells()[5].positions[0][0], 16.0f);
}

TEST_F(SliceCastTest, SettersChangeAWholeColumnOrRow)
{
    ASSERT_TRUE(loadLayer(oneCast(swifNinePanel(100.0f, 60.0f))));
    slice()->setRowHeight(1, 10.0f);
    slice()->setColumnWidth(1, 20.0f);
    slice()->setColumnWidth(7, 99.0f); // no such column: nothing
    layer->update(0.0f);
    const FMS_CELL2D* c = cells();
    for (int column = 0; column < 3; ++column)
        EXPECT_FLOAT_EQ(c[3 + column].positions[1][1] - c[3 + column].positions[0][1], 10.0f) << column;
    for (int row = 0; row < 3; ++row)
        EXPECT_FLOAT_EQ(c[row * 3 + 1].positions[2][0] - c[row * 3 + 1].positions[0][0], 20.0f) << row;
    // The arguments are column, then row. Looking at row 2 shows that the setter marked the column
    // beyond its first row.
    EXPECT_TRUE(slice()->gridState(1, 2)->flags & sliceflag::kOwnWidth);
    // The setters' values outlive a restarted animation.
    layer->setFrame(0.0f);
    layer->update(0.0f);
    EXPECT_FLOAT_EQ(c[4].positions[2][0] - c[4].positions[0][0], 20.0f);
}

TEST_F(SliceCastTest, SharedEdgesAreBitIdenticalWhenRotatedAndScaled)
{
    swif::Cast c = swifNinePanel(123.4f, 77.7f);
    c.data.position[0] = 311.3f;
    c.data.position[1] = 97.1f;
    c.data.rotation[0] = 7001; // an angle without exact sines
    c.data.scale[0] = 1.37f;
    c.data.scale[1] = 0.83f;
    // Cleared so that the angle set above takes effect; the last check of this test fails if the
    // panel stays upright.
    c.flags &= ~castflag::kNoRotation;
    ASSERT_TRUE(loadLayer(oneCast(c)));
    layer->update(0.0f);
    const FMS_CELL2D* cell = cells();
    // Compares the bits of x and y, where EXPECT_FLOAT_EQ would let a few units in the last place
    // pass. Even so small a difference can open a gap or an overlap between neighbours when they
    // are drawn, so both cells must end up with the very same floats.
    auto same = [](const float* a, const float* b) { return std::memcmp(a, b, 2 * sizeof(float)) == 0; };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const FMS_CELL2D& here = cell[row * 3 + column];
            if (column < 2) {
                const FMS_CELL2D& right = cell[row * 3 + column + 1];
                EXPECT_TRUE(same(here.positions[2], right.positions[0])) << row << column;
                EXPECT_TRUE(same(here.positions[3], right.positions[1])) << row << column;
            }
            if (row < 2) {
                const FMS_CELL2D& below = cell[(row + 1) * 3 + column];
                EXPECT_TRUE(same(here.positions[1], below.positions[0])) << row << column;
                EXPECT_TRUE(same(here.positions[3], below.positions[2])) << row << column;
            }
        }
    }
    // And it is really turned.
    EXPECT_NE(cell[0].positions[0][1], cell[2].positions[2][1]);
}

TEST_F(SliceCastTest, GradientCellColoursAndVertexColoursMultiply)
{
    swif::Cast c = swifNinePanel(100.0f, 100.0f);
    c.slice.fixedWidth = c.slice.fixedHeight = 32.0f;
    // Colours hold alpha in the top byte, then blue, green and red, so 0xff0000ff is opaque red.
    // The gradient corners are numbered like the corners of a cell.
    c.slice.gradient[0] = 0xff0000ffu; // top-left red
    c.slice.gradient[1] = 0xff00ff00u; // bottom-left green
    c.slice.gradient[2] = 0xffff0000u; // top-right blue
    c.slice.gradient[3] = 0xffffffffu; // bottom-right white
    c.slice.cells[4].color = 0x80ffffffu;
    c.slice.cells[8].vertexColors[3] = 0xff00ffffu;
    ASSERT_TRUE(loadLayer(oneCast(c)));
    layer->update(0.0f);
    const FMS_CELL2D* cell = cells();
    EXPECT_EQ(cell[0].vertexColors[0], 0xff0000ffu);
    EXPECT_EQ(cell[2].vertexColors[2], 0xffff0000u);
    EXPECT_EQ(cell[6].vertexColors[1], 0xff00ff00u);
    // Bottom-right white × the record's yellow.
    EXPECT_EQ(cell[8].vertexColors[3], 0xff00ffffu);
    // The middle cell: its colour's alpha halves every corner's alpha.
    EXPECT_EQ(cell[4].vertexColors[0] >> 24, 0x80u);
    // Halfway along the top edge: red and blue mixed.
    const uint32_t mid = cell[0].vertexColors[2];
    EXPECT_GT(mid & 0xff, 0u);
    EXPECT_GT((mid >> 16) & 0xff, 0u);
}

TEST_F(SliceCastTest, CellIlluminationAddsByAlphaAndSaturates)
{
    swif::Cast c = swifNinePanel(100.0f, 60.0f);
    c.data.illumination = 0xff0a14c8u; // red 200, green 20, blue 10
    c.slice.cells[0].illumination = 0xff140a64u; // red 100, green 10, blue 20
    c.slice.cells[1].illumination = 0xff140a64u;
    c.slice.cells[1].flags |= sliceflag::kKeepIllumination;
    ASSERT_TRUE(loadLayer(oneCast(c)));
    layer->update(0.0f);
    const FMS_CELL2D* cell = cells();
    // Cast and cell add up per channel, here at full alpha: red 200 + 100 = 300 is cut to 255,
    // green is 20 + 10 = 30 and blue 10 + 20 = 30, which gives 0xff1e1eff.
    EXPECT_EQ(cell[0].illumination, 0xff1e1effu);
    EXPECT_EQ(cell[0].vertices[2].illumination, 0xff1e1effu);
    EXPECT_EQ(cell[1].illumination, 0xff0a14c8u) << "bit 29 keeps the world illumination";
}

TEST_F(SliceCastTest, TransparentPanelsDrawNothing)
{
    swif::Cast c = swifNinePanel(100.0f, 60.0f);
    for (swif::GridCell& g : c.slice.cells)
        for (uint32_t& v : g.vertexColors)
            v &= 0x00ffffffu;
    ASSERT_TRUE(loadLayer(oneCast(c)));
    layer->update(0.0f);
    EXPECT_FALSE(slice()->hasVisibleCells());
    CellDraw draw;
    layer->draw(draw);
    EXPECT_TRUE(draw.batches.empty());

    // Both handles are dropped before the second load replaces them. The visible panel is the
    // control: its 9 cells arrive in one batch, so the empty list above comes from the alpha.
    layer.release();
    project.release();
    ASSERT_TRUE(loadLayer(oneCast(swifNinePanel(100.0f, 60.0f))));
    layer->update(0.0f);
    CellDraw visible;
    layer->draw(visible);
    EXPECT_EQ(visible.batches, std::vector<uint32_t>{9});
}

TEST_F(SliceCastTest, AChildAnchoredToTheMiddleCellSitsOnItsCentre)
{
    swif::Layer description;
    description.name = "l";
    swif::Cast p = swifNinePanel(100.0f, 60.0f);
    p.data.position[0] = 200.0f;
    p.data.position[1] = 100.0f;
    const int parent = swif::addCast(description, p);
    // The anchor field is one more than the cell index: 5 stands for cell 4, whose centre lies at
    // (50, 30) inside the panel. The child's own offset of 3 comes on top, so x is 200 + 50 + 3 =
    // 253.
    swif::Cast child = FlitmarkLayoutTest::cast("child", 2, 5u << castflag::kAnchorShift);
    child.data.position[0] = 3.0f;
    swif::addCast(description, child, parent);
    ASSERT_TRUE(loadLayer(description));
    layer->update(0.0f);
    auto* c = static_cast<Cast2D*>(layer->findCast("child").get());
    const Vec2 at = c->transform2D()->getWorldPosition();
    EXPECT_FLOAT_EQ(at.x, 200.0f + 50.0f + 3.0f);
    EXPECT_FLOAT_EQ(at.y, 100.0f + 30.0f);
}

TEST_F(SliceCastTest, CellCropsTakeTheirTextureAndRefuseIndicesOutOfRange)
{
    swif::Layout layout;
    swif::Texture texture;
    texture.name = "t";
    texture.width = 64;
    texture.height = 64;
    texture.cells = {{0.0f, 0.0f, 0.25f, 0.5f}};
    swif::TextureList list;
    list.name = "list";
    list.textures = {texture};
    layout.textureLists = {list};
    swif::Cast c = swifNinePanel(100.0f, 60.0f);
    // The one crop is list 0, texture 0, cell 0. Index 0 is thus the highest a grid cell may use,
    // and -1 means no crop.
    c.slice.crops = {{0, 0, 0}};
    c.slice.cells[0].crop = 0;
    c.slice.cells[1].crop = 0;
    c.slice.cells[1].flags |= 0x10; // mirrored
    swif::Scene scene;
    scene.name = "scene";
    scene.layers = {oneCast(c)};
    layout.scenes = {scene};
    ASSERT_TRUE(load(layout));
    layer = project->getStartScene()->findLayer("l");
    layer->update(0.0f);
    const FMS_CELL2D* cell = cells();
    EXPECT_EQ(cell[0].crops[0].textureList, 0);
    EXPECT_EQ(cell[0].crops[0].texture, 0);
    EXPECT_FLOAT_EQ(cell[0].crops[0].uv[3][0], 0.25f);
    EXPECT_FLOAT_EQ(cell[0].crops[0].uv[3][1], 0.5f);
    // Corner 0 takes its u from the other side of the crop, 0.25 instead of 0.
    EXPECT_FLOAT_EQ(cell[1].crops[0].uv[0][0], 0.25f) << "mirrored by the grid cell's flags";
    EXPECT_EQ(cell[2].crops[0].texture, -1);

    // The arguments are column, row and crop index. Refused in turn are a crop past the end, an
    // index below -1, and a fourth column.
    EXPECT_FALSE(slice()->setCellCropIndex(0, 0, 1));
    EXPECT_FALSE(slice()->setCellCropIndex(0, 0, -2));
    EXPECT_FALSE(slice()->setCellCropIndex(3, 0, 0));
    EXPECT_TRUE(slice()->setCellCropIndex(2, 0, 0));
    EXPECT_TRUE(slice()->setCellCropIndex(0, 0, -1));
    layer->update(0.0f);
    EXPECT_EQ(cell[2].crops[0].texture, 0);
    EXPECT_EQ(cell[0].crops[0].texture, -1);
}

TEST_F(SliceCastTest, CopiesOwnTheirSliceDataAndGridStates)
{
    ASSERT_TRUE(loadLayer(oneCast(swifNinePanel(100.0f, 60.0f))));
    // Set before cloning, so the copy has to carry a change made at run time and not just the
    // file's data: its column 1 ends at 16 + 30 = 46.
    slice()->setColumnWidth(1, 30.0f);
    LayerHandle copy = Layer::clone(layer);
    ASSERT_TRUE(copy);
    SliceCast* copied = asSliceCast(copy->findCast("panel").get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->sliceData(), slice()->sliceData());
    EXPECT_EQ(copy->findCast("panel")->getKindData(), copied->sliceData());
    EXPECT_FLOAT_EQ(copied->gridState(1, 0)->width, 30.0f);
    copy->update(0.0f);
    const auto* c = static_cast<const FMS_CELL2D*>(copy->findCast("panel")->getCells());
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c[1].positions[2][0], 46.0f);
}

TEST_F(SliceCastTest, ThreeDimensionalPanelsNegateY)
{
    swif::Layer description = oneCast(swifNinePanel(100.0f, 60.0f));
    description.flags = rec::layer::k3D;
    ASSERT_TRUE(loadLayer(description));
    layer->update(0.0f);
    // The layer flag selects FMS_CELL3D cells, so the fixture's `cells()` would read them with the
    // wrong type. The bottom edge, 60 down the panel, becomes y = -60.
    const auto* c = static_cast<const FMS_CELL3D*>(panel()->getCells());
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c[8].positions[3][0], 100.0f);
    EXPECT_FLOAT_EQ(c[8].positions[3][1], -60.0f);
    EXPECT_FLOAT_EQ(c[8].positions[3][2], 0.0f);
}

} // namespace

} // namespace flitmark_slice_cast_test
