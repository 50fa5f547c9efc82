/*
 * Checks image casts at two levels. The helper tests call the pivot, crop coordinate and vertex
 * colour functions directly on plain values and cells. The layer tests load a layout with one
 * texture of three rectangles, change casts through setters or animation tracks, and read the
 * cells that the layer's update rebuilds. Setters for size and crop change the cast at once, but
 * its cell follows only at the next update, so the order of set, update and read matters
 * throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/Transform.h"
#include "support/FlitmarkLayoutFixture.h"
#include "support/RecordingDrawDevice.h"

namespace flitmark_image_cast_test {

namespace {

using namespace Flitmark;

constexpr float kFrame = 1.0f / 60.0f;

// [SECTION] Helpers

TEST(FlitmarkImageHelpers, PivotModesPlaceThePositionInTheRectangle)
{
    const Vec2 custom{3.0f, 7.0f};
    // Modes 0 to 8 form a three by three grid with column mode % 3 and row mode / 3: mode 5 is
    // column 2, row 1, hence (20, 5) in a 20 by 10 rectangle. Modes from 9 up use the custom
    // point.
    const float expected[16][2] = {{0, 0},   {10, 0},  {20, 0},  {0, 5},  {10, 5}, {20, 5}, {0, 10}, {10, 10},
                                   {20, 10}, {3, 7},   {3, 7},   {3, 7},  {3, 7},  {3, 7},  {3, 7},  {3, 7}};
    for (uint32_t mode = 0; mode < 16; ++mode) {
        // The mode occupies the four flag bits from bit 19 up.
        const Vec2 q = pivotOffset(mode << 19, 20.0f, 10.0f, custom);
        EXPECT_EQ(q.x, expected[mode][0]) << mode;
        EXPECT_EQ(q.y, expected[mode][1]) << mode;
    }
}

TEST(FlitmarkImageHelpers, CropCoordinatesFlipAndTurn)
{
    // Coordinates are listed for top-left, bottom-left, top-right and bottom-right. Bits 6 and 7
    // count quarter turns, each giving vertex 0 what vertex 2 had before; 0x10 swaps the u ends
    // and 0x20 the v ends. Mirroring comes before turning.
    struct Case {
        uint32_t flags;
        float uv[4][2];
    };
    // Rectangle u 0.1..0.4, v 0.2..0.8.
    const Case cases[] = {
        {0x00, {{0.1f, 0.2f}, {0.1f, 0.8f}, {0.4f, 0.2f}, {0.4f, 0.8f}}},
        {0x40, {{0.4f, 0.2f}, {0.1f, 0.2f}, {0.4f, 0.8f}, {0.1f, 0.8f}}},
        {0x80, {{0.4f, 0.8f}, {0.4f, 0.2f}, {0.1f, 0.8f}, {0.1f, 0.2f}}},
        {0xC0, {{0.1f, 0.8f}, {0.4f, 0.8f}, {0.1f, 0.2f}, {0.4f, 0.2f}}},
        {0x10, {{0.4f, 0.2f}, {0.4f, 0.8f}, {0.1f, 0.2f}, {0.1f, 0.8f}}},
        {0x20, {{0.1f, 0.8f}, {0.1f, 0.2f}, {0.4f, 0.8f}, {0.4f, 0.2f}}},
        // A half turn of a mirrored rectangle: vertex 0 shows (uMin, vMax) of the original.
        {0x90, {{0.1f, 0.8f}, {0.1f, 0.2f}, {0.4f, 0.8f}, {0.4f, 0.2f}}},
    };
    for (const Case& c : cases) {
        // A new cell for every case, so crop 0 starts at zero and any write to the wrong crop
        // shows.
        FMS_CELL3D cell;
        setCropUVs(0.1f, 0.2f, 0.4f, 0.8f, c.flags, 1, cell);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(cell.crops[1].uv[i][0], c.uv[i][0]) << std::hex << c.flags << " vertex " << i;
            EXPECT_EQ(cell.crops[1].uv[i][1], c.uv[i][1]) << std::hex << c.flags << " vertex " << i;
            EXPECT_EQ(cell.vertices[i].crop1[0], c.uv[i][0]) << "the interleaved copy follows";
            EXPECT_EQ(cell.vertices[i].crop0[0], 0.0f) << "crop 0 untouched";
        }
    }
}

TEST(FlitmarkImageHelpers, VertexColoursKeepTheVisibleMask)
{
    FMS_CELL2D cell;
    EXPECT_EQ(cell.visibleMask, 0u);
    // Bit i of the mask is set when vertex i has a nonzero alpha, whatever its colour. Here
    // vertices 0 and 2 qualify, even with an alpha of just 1, giving 0x5; clearing vertex 0 leaves
    // 0x4.
    const uint32_t colors[4] = {0xFF000000, 0x00FFFFFF, 0x01000000, 0};
    cell.setVertexColors(colors);
    EXPECT_EQ(cell.visibleMask, 0x5u);
    cell.setVertexColor(0, 0x00FFFFFF);
    EXPECT_EQ(cell.visibleMask, 0x4u);
    EXPECT_EQ(cell.vertices[1].color, 0x00FFFFFFu);
}

// [SECTION] Casts in layers

class FlitmarkImageCast : public FlitmarkLayoutTest {
protected:
    static swif::Cast image(const std::string& name, uint32_t id, float w, float h, uint32_t flags = 0)
    {
        swif::Cast c = cast(name, id, rec::cast::kImage);
        c.image.width = w;
        c.image.height = h;
        c.image.flags = flags;
        return c;
    }
    // Sets the layer's name and flags itself, so values a caller put there are lost. The three
    // rectangles of the texture differ in their left edge (0, 0.5 and 0.25), which lets a test
    // tell from one u coordinate which of them was used.
    Scene* loadWith(swif::Layer l, bool is3D = false)
    {
        l.name = "l";
        l.flags = is3D ? 1 : 0;
        swif::Layout layout;
        swif::Texture t{"tex", 64, 64, 0, {{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.5f, 1.0f, 1.0f}, {0.25f, 0.0f, 0.75f, 0.5f}}};
        layout.textureLists = {{"list", {t}}};
        swif::Scene s;
        s.name = "scene";
        s.layers = {l};
        layout.scenes = {s};
        if (!load(layout))
            return nullptr;
        layer = scene()->findLayer("l");
        return scene();
    }
    // The conversion is unchecked: it holds for image casts in a 2D layer. The 3D test does its
    // own conversion instead.
    ImageCast2D* find(const char* name) const { return static_cast<ImageCast2D*>(layer->findCast(name).get()); }
    FMS_CELL2D* cellOf(const char* name) const
    {
        // Removes the const so that a test can also write to the cell, as
        // CropBlendCodeOneFillsOnlyCropOne does before an update.
        return static_cast<FMS_CELL2D*>(const_cast<void*>(find(name)->getCells()));
    }
    void draw()
    {
        // Draws without updating, so each test decides whether cells have been built. Strips pile
        // up in the device until the test clears them.
        backEnd.setDevice(&device);
        scene()->draw(backEnd);
    }
    RecordingDrawDevice device;
    DrawInterfaceImpl backEnd;
};

TEST_F(FlitmarkImageCast, ImageCastsGetOneCellEachChildrenBeforeParents)
{
    swif::Layer l;
    // Cast a has an image child b and a child without an image. The group gets no cell, so the
    // three images are numbered b, a, c.
    const int a = swif::addCast(l, image("a", 1, 10, 10));
    swif::addCast(l, image("b", 2, 10, 10), a);
    swif::addCast(l, cast("group", 3), a);
    swif::addCast(l, image("c", 4, 10, 10));
    ASSERT_NE(loadWith(l), nullptr);
    EXPECT_EQ(layer->cellCount(), 3u);
    EXPECT_EQ(find("b")->cellIndex(), 0) << "a parent's cells follow its children's";
    EXPECT_EQ(find("a")->cellIndex(), 1);
    EXPECT_EQ(find("c")->cellIndex(), 2);
    EXPECT_NE(asImageCast(find("a")), nullptr);
    EXPECT_EQ(asImageCast(layer->findCast("group").get()), nullptr);
}

TEST_F(FlitmarkImageCast, CornersFollowTheWorldMatrixAndScreenFit)
{
    swif::Layer l;
    // Mode 4 puts the position at the centre, 20 and 10 from the edges. The doubled x scale makes
    // the left edge 100 - 20 * 2 = 60 and the right one 140, while y runs from 190 to 210.
    swif::Cast c = image("centred", 1, 40, 20, 4u << 19);
    c.data.position[0] = 100;
    c.data.position[1] = 200;
    c.data.scale[0] = 2.0f;
    swif::addCast(l, c);
    ASSERT_NE(loadWith(l), nullptr);
    ImageCast2D* cast = find("centred");
    const float (*p)[2] = cast->getCorners(); // built on demand before any update
    EXPECT_FLOAT_EQ(p[0][0], 60.0f);
    EXPECT_FLOAT_EQ(p[0][1], 190.0f);
    EXPECT_FLOAT_EQ(p[3][0], 140.0f);
    EXPECT_FLOAT_EQ(p[3][1], 210.0f);
    EXPECT_FLOAT_EQ(cast->getWorldSize().x, 80.0f);

    // The offset follows the new size: 5 on each axis, so the left edge is 100 - 5 * 2 = 90 and
    // the bottom 200 + 5 = 205.
    cast->setSize(10, 10);
    layer->update(kFrame);
    EXPECT_FLOAT_EQ(cast->getCorners()[0][0], 90.0f);
    EXPECT_FLOAT_EQ(cast->getCorners()[1][1], 205.0f) << "vertex 1 is the bottom-left";
}

TEST_F(FlitmarkImageCast, ThreeDimensionalCornersAreYUp)
{
    swif::Layer l;
    swif::addCast(l, image("c", 1, 40, 20)); // pivot mode 0: the position is the top-left
    ASSERT_NE(loadWith(l, true), nullptr);
    auto* cast = static_cast<ImageCast3D*>(layer->findCast("c").get());
    layer->update(kFrame);
    const float (*p)[3] = cast->getCorners();
    // Vertex 1 is the bottom-left corner, 20 below the position, which is negative when y points
    // up.
    EXPECT_FLOAT_EQ(p[1][1], -20.0f);
    EXPECT_FLOAT_EQ(p[2][0], 40.0f);
    EXPECT_FLOAT_EQ(p[2][1], 0.0f);
}

TEST_F(FlitmarkImageCast, CropsComeFromTheTableAndIndicesAreChecked)
{
    swif::Layer l;
    swif::Cast c = image("img", 1, 10, 10);
    // Two entries with rectangles and one whose -1 values name no texture. Indices 0 to 2 are
    // valid, and -1 is accepted as well, meaning no crop at all.
    c.image.crops[0] = {{0, 0, 0}, {0, 0, 1}, {-1, -1, -1}};
    c.image.initialCrop[0] = 1;
    swif::addCast(l, c);
    ASSERT_NE(loadWith(l), nullptr);
    ImageCast2D* cast = find("img");
    layer->update(kFrame);
    FMS_CELL2D* cell = cellOf("img");
    EXPECT_EQ(cell->crops[0].texture, 0);
    EXPECT_EQ(cell->crops[0].uv[0][0], 0.5f);
    EXPECT_EQ(cell->crops[0].uv[3][1], 1.0f);

    // One past the end and one below -1 are the nearest values that must be refused.
    EXPECT_FALSE(cast->setCropIndex(3));
    EXPECT_FALSE(cast->setCropIndex(-2));
    EXPECT_EQ(cast->cropIndex(0), 1) << "refused indices change nothing";
    EXPECT_TRUE(cast->setCropIndex(0));
    layer->update(kFrame);
    EXPECT_EQ(cell->crops[0].uv[3][0], 0.5f);
    EXPECT_TRUE(cast->setCropIndex(-1));
    layer->update(kFrame);
    EXPECT_EQ(cell->crops[0].textureList, -1);
    EXPECT_EQ(cell->crops[0].texture, -1) << "no crop: the cell is untextured";
    EXPECT_TRUE(cast->setCropIndex(2));
    layer->update(kFrame);
    EXPECT_EQ(cell->crops[0].texture, -1) << "an entry that names no texture";
}

TEST_F(FlitmarkImageCast, CropBlendCodeOneFillsOnlyCropOne)
{
    swif::Layer l;
    swif::Cast c = image("img", 1, 10, 10, 0x800);
    c.image.crops[0] = {{0, 0, 0}};
    c.image.crops[1] = {{0, 0, 2}, {0, 0, 1}};
    c.image.initialCrop[0] = 0;
    c.image.initialCrop[1] = 0;
    swif::addCast(l, c);
    ASSERT_NE(loadWith(l), nullptr);
    FMS_CELL2D* cell = cellOf("img");
    // Plants a list and texture that the layout does not have, so that any write to crop 0 during
    // the update would show.
    cell->setCropTexture(0, 7, 5);
    layer->update(kFrame);
    EXPECT_EQ(cell->crops[0].textureList, 7) << "crop 0 keeps what it had";
    EXPECT_EQ(cell->crops[0].texture, 5);
    EXPECT_EQ(cell->crops[1].uv[0][0], 0.25f);
    // Given no crop number, the index goes to crop 1 under this blend code and is checked against
    // that table's two entries. The table of crop 0 has one, so index 1 would fail there.
    EXPECT_TRUE(find("img")->setCropIndex(1));
    EXPECT_EQ(find("img")->cropIndex(1), 1);
    EXPECT_EQ(find("img")->cropIndex(0), 0);
    EXPECT_FALSE(find("img")->setCropIndex(2)) << "checked against crop table 1";
}

TEST_F(FlitmarkImageCast, TracksDriveSizeCropAndVertexColours)
{
    swif::Layer l;
    swif::Cast c = image("img", 7, 10, 10);
    c.image.crops[0] = {{0, 0, 0}, {0, 0, 1}};
    c.image.initialCrop[0] = 0;
    swif::addCast(l, c);
    swif::Animation anim;
    anim.name = "a";
    anim.id = 1;
    anim.endFrame = 10;
    swif::Binding binding;
    // The binding finds its cast by id, so this must match the 7 given to the image above.
    binding.castId = 7;
    binding.tracks.push_back(track(property::kWidth, {{0, 10.0}, {10, 30.0}}, 10));
    swif::Track crop = track(property::kCrop0, {{0, 0.0}, {5, 1.0}}, 10);
    crop.flags = 0; // held pattern keys
    binding.tracks.push_back(crop);
    swif::Track alpha = track(property::kVertexColorFirst, {{0, 0.0}}, 10);
    binding.tracks.push_back(alpha);
    anim.bindings = {binding};
    l.animations = {anim};
    ASSERT_NE(loadWith(l), nullptr);
    // Nothing has to start the animation; the first update already advances it to frame 5. The
    // width is then halfway from 10 to 30, and the crop track has just reached its key with value
    // 1.
    layer->update(5.0f / 60.0f);
    ImageCast2D* cast = find("img");
    EXPECT_FLOAT_EQ(cast->width(), 20.0f);
    EXPECT_EQ(cast->cropIndex(0), 1);
    FMS_CELL2D* cell = cellOf("img");
    EXPECT_FLOAT_EQ(cell->positions[2][0], 20.0f);
    EXPECT_EQ(cell->crops[0].uv[0][0], 0.5f) << "the track's rectangle";
    EXPECT_EQ(cell->vertexColors[0], 0u) << "vertex colour 0 animated to 0";
    // Vertex 0 lost its alpha to the track, so only bits 1 to 3 remain.
    EXPECT_EQ(cell->visibleMask, 0xEu);
}

TEST_F(FlitmarkImageCast, InvisibleHiddenOrUnbuiltCastsDrawNothing)
{
    swif::Layer l;
    swif::Cast c = image("img", 1, 10, 10);
    // White with zero alpha on every vertex, so this cast never adds a strip and the one counted
    // below belongs to "shown".
    for (auto& color : c.image.vertexColors)
        color = 0x00FFFFFF;
    swif::addCast(l, c);
    swif::addCast(l, image("shown", 2, 10, 10));
    ASSERT_NE(loadWith(l), nullptr);
    draw();
    EXPECT_TRUE(device.strips.empty()) << "nothing is drawn before the first cell update";
    layer->update(kFrame);
    draw();
    ASSERT_EQ(device.strips.size(), 1u) << "four zero vertex alphas draw nothing";
    device.strips.clear();
    // Hiding acts on the next draw directly, whereas the change of setDisplayed below is followed
    // by an update before it is checked.
    find("shown")->setHidden(1);
    draw();
    EXPECT_TRUE(device.strips.empty());
    find("shown")->setHidden(0);
    find("shown")->setDisplayed(false);
    layer->update(kFrame);
    draw();
    EXPECT_TRUE(device.strips.empty()) << "not displayed";
}

TEST_F(FlitmarkImageCast, ClonedScenesKeepCellsOfTheirOwn)
{
    swif::Layer l;
    swif::addCast(l, image("img", 1, 10, 10));
    ASSERT_NE(loadWith(l), nullptr);
    layer->update(kFrame);
    // The copy is made after the source was updated, so the source already holds finished cells
    // that a shared pointer would expose.
    SceneHandle copy = Scene::clone(SceneHandle(scene()));
    ASSERT_TRUE(copy);
    project->appendScene(copy);
    LayerHandle copied = copy->findLayer("l");
    auto* image = static_cast<ImageCast2D*>(copied->findCast("img").get());
    ASSERT_NE(image->getCells(), nullptr);
    EXPECT_NE(image->getCells(), find("img")->getCells());
    image->setSize(50, 50);
    // Updates the copy alone. If the two shared a cell, the source's corner would read 50 as well.
    copy->update(kFrame);
    EXPECT_FLOAT_EQ(static_cast<const FMS_CELL2D*>(image->getCells())->positions[3][0], 50.0f);
    EXPECT_FLOAT_EQ(cellOf("img")->positions[3][0], 10.0f) << "the source's cell is untouched";
    // The fixture's draw would draw the source scene, so the device is set and the copy drawn by
    // hand.
    backEnd.setDevice(&device);
    copy->draw(backEnd);
    EXPECT_EQ(device.strips.size(), 1u);
    // Undoes the appendScene above, leaving the project with its own scene only.
    project->removeScene(copy);
}

} // namespace

} // namespace flitmark_image_cast_test
