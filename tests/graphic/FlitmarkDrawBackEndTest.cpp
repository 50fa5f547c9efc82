/*
 * Loads small in-memory layouts, updates and draws their scenes through a DrawInterfaceImpl, and
 * checks what reaches a recording device: strips, stencil states, colour writes, shader values and
 * the matrix. The fixture makes the textures and connects the device, loadScene turns layer
 * descriptions into a Scene with texture data behind its lists, and drawOnce updates before it
 * draws. Tests that loop over cases replace the device and release the layer and project before
 * each load, so a recording holds one case. Back end settings such as overrides and the stencil
 * shift must be made before the draw they are to affect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphic/Flitmark/Cell.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Flitmark/ImageCast.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/Flitmark/Project.h"
#include "graphic/Flitmark/Scene.h"
#include "graphic/Flitmark/TextureList.h"
#include "graphic/Flitmark/Transform.h"
#include "graphic/ResTex.h"
#include "platform/AssetReport.h"
#include "support/AssetLookupLog.h"
#include "support/FlitmarkLayoutFixture.h"
#include "support/RecordingDrawDevice.h"

namespace flitmark_draw_back_end_test {

namespace {

using namespace Flitmark;

constexpr float kFrame = 1.0f / 60.0f;

// Texture data whose slots hold textures the test made.
class FakeTextures final : public TextureData {
public:
    // A slot that a test leaves unfilled stays null, so asking for it gives no texture.
    ResTex* slots[4] = {};
    // Indices outside 0..3, negative ones included, give null instead of reading past the array.
    ResTex* textureAt(int index) const override { return index >= 0 && index < 4 ? slots[index] : nullptr; }
};

// Two texture lists: list 0 with textures "clamp-wrap" (address bits 1 and 0) and "mirror"
// (2 and 2), each with two cells; list 1 with one texture.
std::vector<swif::TextureList> twoLists()
{
    // The address bits sit in the second hex digit (u) and the third (v): 0x010 is u 1 and v 0,
    // while 0x220 below is 2 for both.
    swif::Texture a{"clamp-wrap", 64, 32, 0x010, {{0.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 1.0f, 1.0f}}};
    swif::Texture b{"mirror", 16, 16, 0x220, {{0.0f, 0.0f, 1.0f, 1.0f}, {0.25f, 0.25f, 0.75f, 0.75f}}};
    swif::Texture c{"other", 8, 8, 0, {{0.0f, 0.0f, 1.0f, 1.0f}}};
    return {{"first", {a, b}}, {"second", {c}}};
}

// Owns the four textures and connects the back end to the recording device. Textures 0 and 1 go
// behind list 0 and texture 2 behind list 1; texture 3 belongs to no list, so a strip showing it
// can only have got it from an override table.
class FlitmarkDrawBackEnd : public FlitmarkLayoutTest {
protected:
    void SetUp() override
    {
        FlitmarkLayoutTest::SetUp();
        backEnd.setDevice(&device);
        // The textures must exist before loadScene runs, because it copies these pointers into the
        // slots of the fake texture data.
        for (auto& t : textures)
            t = new ResTex(nullptr, 3);
    }
    void TearDown() override
    {
        // FakeTextures holds plain pointers and deletes nothing, so the textures are freed here.
        // Nothing may draw after this point.
        for (auto* t : textures)
            delete t;
        FlitmarkLayoutTest::TearDown();
    }
    // Load a layout of one scene with these layers over the two texture lists; the first
    // list gets the fake texture data.
    Scene* loadScene(const std::vector<swif::Layer>& layers, std::vector<swif::TextureList> lists = twoLists())
    {
        // Returns null when the layout does not load, so callers assert on the result before they
        // use it. The texture data can only be attached after the load, since the project's lists
        // do not exist before it.
        swif::Layout layout;
        layout.textureLists = std::move(lists);
        swif::Scene s;
        s.name = "scene";
        s.layers = layers;
        layout.scenes = {s};
        if (!load(layout))
            return nullptr;
        auto* data = newObject<FakeTextures>();
        data->slots[0] = textures[0];
        data->slots[1] = textures[1];
        project->textureLists().lists[0]->setTextureData(data);
        // A layout of one list has no second one to fill.
        if (project->textureLists().count > 1) {
            auto* second = newObject<FakeTextures>();
            second->slots[0] = textures[2];
            project->textureLists().lists[1]->setTextureData(second);
        }
        return scene();
    }
    void drawOnce(Scene* s)
    {
        // The update comes first because it builds the cells; a scene drawn without one would show
        // nothing.
        s->update(kFrame);
        s->draw(backEnd);
    }

    // Declared before the back end that is given its address, so it is also destroyed after it.
    RecordingDrawDevice device;
    DrawInterfaceImpl backEnd;
    ResTex* textures[4] = {};
};

// [SECTION] Cells

TEST_F(FlitmarkDrawBackEnd, UntexturedCellDrawsWhiteModeWithItsCornersAndColours)
{
    swif::Layer l;
    l.name = "l";
    swif::Cast c = swifImageCast("plain", 1, 100.0f, 50.0f, 20.0f, 10.0f, 0x1); // blend index 1
    // The top byte is the alpha. Only vertex 0 gets a colour of its own; the other three keep the
    // default, which lets the test tell the cast's colour from the product of the two.
    c.image.vertexColors[0] = 0x80FF0000;
    c.data.color = 0xFF808080;
    swif::addCast(l, c);
    Scene* s = loadScene({l});
    ASSERT_NE(s, nullptr);
    drawOnce(s);
    ASSERT_EQ(device.strips.size(), 1u);
    const auto& strip = device.strips[0];
    EXPECT_EQ(strip.texture, nullptr);
    EXPECT_EQ(strip.cellMode, 5.0f) << "no texture bound: white";
    EXPECT_EQ(strip.blendMode, 10);
    EXPECT_EQ(strip.flag, 0);
    EXPECT_TRUE(device.blendEnabled);
    // Strip order is top-left, bottom-left, top-right, bottom-right. With the position as the
    // top-left corner, the far edges are 100 + 20 = 120 and 50 + 10 = 60.
    const float corners[4][2] = {{100, 50}, {100, 60}, {120, 50}, {120, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(strip.vertices[i].position[0], corners[i][0]) << i;
        EXPECT_FLOAT_EQ(strip.vertices[i].position[1], corners[i][1]) << i;
        EXPECT_EQ(strip.vertices[i].position[2], 0.0f) << "2D vertices are widened with z = 0";
    }
    EXPECT_EQ(strip.vertices[0].color, multiplyColor(0xFF808080, 0x80FF0000));
    EXPECT_EQ(strip.vertices[3].color, 0xFF808080u);
}

TEST_F(FlitmarkDrawBackEnd, TexturedCellTakesAddressModesFilterAndBlendOfItsFlags)
{
    // Each case names a texture of list 0 and the cast's flags, then the state expected on the
    // device. The address modes come from the texture's flags and the rest from the cast's.
    struct Case {
        int16_t texture;
        uint32_t flags;
        int u, v;
        bool linear;
        int blend;
        uint8_t flag;
    };
    const Case cases[] = {
        {0, 0x0000, 0, 1, false, 9, 0},  // texture flags: u bits 1 -> clamp, v bits 0 -> wrap
        {1, 0x2003, 2, 2, true, 12, 1},  // bits 2 -> mirror; bit 13 linear; blend index 3 premultiplies
        {1, 0x0005, 2, 2, false, 12, 0}, // blend index 5 leaves the blend mode as it was
    };
    for (const Case& k : cases) {
        // Assigning a new value keeps the object's address, so the pointer the back end got in
        // SetUp still holds. The handles are released so that the next load starts without the
        // previous case's layer and project.
        device = RecordingDrawDevice();
        layer.release();
        project.release();
        swif::Layer l;
        l.name = "l";
        swif::Cast c = swifImageCast("img", 1, 0, 0, 8, 8, k.flags);
        // A crop entry names the texture list, the texture in it and the rectangle of that
        // texture. The initial index 0 then selects the first entry of this table.
        c.image.crops[0] = {{0, k.texture, 0}};
        c.image.initialCrop[0] = 0;
        swif::addCast(l, c);
        Scene* s = loadScene({l});
        ASSERT_NE(s, nullptr);
        // Set before drawing, so that the case with blend index 5 has a known mode to leave alone.
        // Index 0 has to replace it with 9.
        device.blendMode = 12;
        drawOnce(s);
        ASSERT_EQ(device.strips.size(), 1u);
        const auto& strip = device.strips[0];
        EXPECT_EQ(strip.texture, textures[k.texture]);
        EXPECT_EQ(strip.addressU, k.u);
        EXPECT_EQ(strip.addressV, k.v);
        EXPECT_EQ(strip.linear, k.linear);
        EXPECT_EQ(strip.blendMode, k.blend);
        EXPECT_EQ(strip.flag, k.flag);
        EXPECT_EQ(strip.cellMode, 0.0f);
    }
}

TEST_F(FlitmarkDrawBackEnd, CropBlendCodesSelectTheShaderMode)
{
    struct Case {
        uint32_t flags;
        float mode;
    };
    // Bits 11 and 12 hold the crop blend code, so 0x0800, 0x1000 and 0x1800 give modes 1, 2 and 3.
    // Bit 29 alone gives 4, but together with code 1 it adds 2^18: 262144 + 1 = 262145, which a
    // float still holds exactly.
    const Case cases[] = {{0x0800, 1.0f}, {0x1000, 2.0f}, {0x1800, 3.0f}, {1u << 29, 4.0f}, {(1u << 29) | 0x800, 262145.0f}};
    for (const Case& k : cases) {
        device = RecordingDrawDevice();
        layer.release();
        project.release();
        swif::Layer l;
        l.name = "l";
        swif::Cast c = swifImageCast("img", 1, 0, 0, 8, 8, k.flags);
        // Both crops get a texture, so the untextured mode 5 cannot stand in for the mode under
        // test.
        c.image.crops[0] = {{0, 0, 0}};
        c.image.crops[1] = {{0, 0, 1}};
        c.image.initialCrop[0] = c.image.initialCrop[1] = 0;
        swif::addCast(l, c);
        Scene* s = loadScene({l});
        ASSERT_NE(s, nullptr);
        drawOnce(s);
        ASSERT_EQ(device.strips.size(), 1u);
        EXPECT_EQ(device.strips[0].cellMode, k.mode) << std::hex << k.flags;
    }
}

TEST_F(FlitmarkDrawBackEnd, OverridesReplaceATextureIndexInEveryListAndOutOfRangeIndicesDrawUntextured)
{
    swif::Layer l;
    l.name = "l";
    // The three casts use list and texture (0, 0), (1, 0) and (0, 1). The first two share a
    // texture index across lists, and the third lies just past a table of one entry.
    swif::Cast a = swifImageCast("a", 1, 0, 0, 8, 8);
    a.image.crops[0] = {{0, 0, 0}};
    a.image.initialCrop[0] = 0;
    swif::Cast b = swifImageCast("b", 2, 0, 0, 8, 8);
    b.image.crops[0] = {{1, 0, 0}};
    b.image.initialCrop[0] = 0;
    swif::Cast c = swifImageCast("c", 3, 0, 0, 8, 8);
    c.image.crops[0] = {{0, 1, 0}};
    c.image.initialCrop[0] = 0;
    swif::addCast(l, a);
    swif::addCast(l, b);
    swif::addCast(l, c);
    Scene* s = loadScene({l});
    ASSERT_NE(s, nullptr);

    ResTex* replacement = textures[3];
    ResTex* slots[1] = {replacement};
    bool owned[1] = {false};
    // The table refers to the two local arrays, so they must outlive the draws that read it. The
    // entry is marked as not owned because the fixture deletes textures[3] itself.
    TextureOverrideTable table{1, slots, owned};
    backEnd.setTextureOverrides(&table);
    drawOnce(s);
    ASSERT_EQ(device.strips.size(), 3u);
    EXPECT_EQ(device.strips[0].texture, replacement);
    EXPECT_EQ(device.strips[1].texture, replacement) << "texture index 0 of the second list too";
    EXPECT_EQ(device.strips[2].texture, textures[1]) << "index 1 is beyond the table: the project's own";

    // Cells that name lists or textures the project does not have draw untextured.
    device.strips.clear();
    FMS_CELL2D cells[3];
    // The override table is still set and covers texture index 0, yet this cell must draw
    // untextured: an override does not help a cell whose list is out of range.
    cells[0].setCropTexture(0, 2, 0); // no third list
    cells[1].setCropTexture(0, 0, 7); // no eighth texture
    cells[2].setCropTexture(0, -3, -2);
    for (auto& cell : cells) {
        // A new cell has a visibleMask of 0 until it is given vertex colours, so cells made by
        // hand need them before they are drawn.
        const uint32_t white[4] = {~0u, ~0u, ~0u, ~0u};
        cell.setVertexColors(white);
    }
    backEnd.drawCell2D(cells, 3, project->textureLists().lists);
    ASSERT_EQ(device.strips.size(), 3u);
    for (const auto& strip : device.strips) {
        EXPECT_EQ(strip.texture, nullptr);
        EXPECT_EQ(strip.cellMode, 5.0f);
    }
    backEnd.drawCell2D(cells, 1, nullptr); // no texture lists at all
    EXPECT_EQ(device.strips.back().texture, nullptr);
}

// The layouts hold stand-ins ("dummy_...") for pictures the game puts in their place. One
// drawn as it stands is reported like a missing asset, once however often it is drawn; one
// replaced, one wholly transparent (the layout's way of showing nothing there), and any
// other texture, are not.
TEST_F(FlitmarkDrawBackEnd, AStandInTextureDrawnAsItStandsIsReportedOnce)
{
    swif::Texture standIn{"dummy_playericon_frame_m", 16, 16, 0, {{0.0f, 0.0f, 1.0f, 1.0f}}};
    swif::Texture plain{"frame_plate", 16, 16, 0, {{0.0f, 0.0f, 1.0f, 1.0f}}};
    swif::Layer l;
    l.name = "l";
    for (int16_t t = 0; t < 2; ++t) {
        swif::Cast c = swifImageCast(t == 0 ? "icon" : "plate", 1 + t, 0, 0, 8, 8);
        c.image.crops[0] = {{0, t, 0}};
        c.image.initialCrop[0] = 0;
        swif::addCast(l, c);
    }
    Scene* s = loadScene({l}, {{"icons", {standIn, plain}}});
    ASSERT_NE(s, nullptr);
    AssetLookupLog log;
    // Reports are made once per texture, so what earlier tests reported has to be forgotten first.
    assetReportReset();
    // The recorder is a global that points at a local log. It must be set back to null before the
    // log goes out of scope, which is also why an expectation, not an assertion that returns
    // early, is used while it is set.
    assetLookupRecorder = &log;
    testing::internal::CaptureStderr();
    // Replaced: the picture the game supplied is drawn, nothing to report.
    ResTex* slots[1] = {textures[3]};
    bool owned[1] = {false};
    TextureOverrideTable table{1, slots, owned};
    backEnd.setTextureOverrides(&table);
    drawOnce(s);
    drawOnce(s);
    const std::string replaced = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.misses().empty()) << log.listedMisses();
    EXPECT_EQ(replaced, "");
    // Left as it stands, three frames running.
    backEnd.setTextureOverrides(nullptr);
    testing::internal::CaptureStderr();
    // Three draws against one expected line of output show that the repeats are suppressed.
    for (int i = 0; i < 3; ++i) drawOnce(s);
    const std::string unreplaced = testing::internal::GetCapturedStderr();
    assetLookupRecorder = nullptr;
    EXPECT_EQ(log.misses(), std::set<std::string>{"stand-in texture in \"icons\" \"dummy_playericon_frame_m\""});
    EXPECT_EQ(unreplaced, "asset not supplied: the layout's stand-in \"dummy_playericon_frame_m\" (texture list "
                          "\"icons\") is drawn as it stands\n");
    // The same stand-in with no texel that shows is not a picture anyone sees.
    textures[0]->texture.clear = true;
    AssetLookupLog clearLog;
    assetReportReset();
    assetLookupRecorder = &clearLog;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) drawOnce(s);
    const std::string clear = testing::internal::GetCapturedStderr();
    assetLookupRecorder = nullptr;
    EXPECT_TRUE(clearLog.misses().empty()) << clearLog.listedMisses();
    EXPECT_EQ(clear, "");
}

TEST_F(FlitmarkDrawBackEnd, AFullVertexBufferDropsCellsQuietly)
{
    swif::Layer l;
    l.name = "l";
    swif::addCast(l, swifImageCast("a", 1, 0, 0, 8, 8));
    Scene* s = loadScene({l});
    ASSERT_NE(s, nullptr);
    // Set after loading and before drawing, so the cast is ready and only the device turns it
    // away.
    device.full = true;
    drawOnce(s);
    EXPECT_TRUE(device.strips.empty());
}

// [SECTION] Masks

swif::Layer maskLayer(const std::string& name, uint32_t flags)
{
    // Bits 24-31 are the stencil bits a mask layer writes and bits 16-23 those a masked layer
    // tests. The low byte holds the layer's mode: 0x20 accumulates its mask bits for later layers,
    // 0x10 does not. The single cast is there only so that the layer is not empty.
    swif::Layer l;
    l.name = name;
    l.flags = flags;
    swif::addCast(l, FlitmarkLayoutTest::cast("root", 1));
    return l;
}

TEST_F(FlitmarkDrawBackEnd, AccumulatingMasksFeedTheMaskedLayersOfTheirSceneOnly)
{
    // Order matters: the masks come before the layer that reads them. m1 writes bit 0x01 and m2
    // bit 0x02, so the masked layer, which tests 0x03, finds both in its reference value.
    Scene* s = loadScene({maskLayer("m1", 0x20 | (0x01u << 24)), maskLayer("m2", 0x20 | (0x02u << 24)),
                          maskLayer("masked", 0x30 | (0x03u << 16)), maskLayer("plain", 0x10)});
    ASSERT_NE(s, nullptr);
    drawOnce(s);
    ASSERT_EQ(device.stencils.size(), 3u) << "a layer without bits 16-31 sets no stencil state";
    EXPECT_EQ(device.stencils[0].function, 7);
    EXPECT_EQ(device.stencils[0].reference, 0xFF);
    EXPECT_EQ(device.stencils[0].writeMask, 0x01);
    EXPECT_EQ(device.stencils[0].passOp, 2);
    EXPECT_EQ(device.stencils[1].writeMask, 0x02);
    EXPECT_EQ(device.stencils[2].function, 5);
    EXPECT_EQ(device.stencils[2].reference, 0x03);
    EXPECT_EQ(device.stencils[2].readMask, 0x03);
    EXPECT_EQ(device.stencils[2].writeMask, 0x00);
    EXPECT_EQ(device.stencils[2].passOp, 0);
    // Colour writes off for the two mask layers and back on after each.
    EXPECT_EQ(device.colorWrites, (std::vector<bool>{false, true, false, true, true}));
    EXPECT_EQ(device.stencilEnables, (std::vector<bool>{true, false})) << "the stencil test ends with the scene";

    // Without the two mask layers the next draw of the scene starts again from 0.
    device.stencils.clear();
    // Hiding takes effect at the next draw without an update. The masked layer still sets its
    // stencil state, but the 0x03 gathered by the previous draw must not carry over into its
    // reference.
    s->findLayer("m1")->setHidden(true);
    s->findLayer("m2")->setHidden(true);
    s->draw(backEnd);
    ASSERT_EQ(device.stencils.size(), 1u);
    EXPECT_EQ(device.stencils[0].reference, 0x00);
}

TEST_F(FlitmarkDrawBackEnd, StencilShiftMovesTheMaskBitsAndStaysBelowEight)
{
    // With a shift of 2, 0x81 becomes 0x204 and is cut to 0x04, so the high bit is lost instead of
    // spilling over. The tested 0x01 moves to 0x04 in the same way.
    Scene* s = loadScene({maskLayer("m", 0x10 | (0x81u << 24)), maskLayer("masked", 0x40 | (0x01u << 16))});
    ASSERT_NE(s, nullptr);
    backEnd.setStencilShift(2);
    drawOnce(s);
    ASSERT_EQ(device.stencils.size(), 2u);
    EXPECT_EQ(device.stencils[0].writeMask, 0x04) << "0x81 << 2 keeps the bits inside the byte";
    EXPECT_EQ(device.stencils[1].reference, 0) << "a plain mask layer does not accumulate";
    EXPECT_EQ(device.stencils[1].readMask, 0x04);
    // Too large a shift is held at 7, not wrapped: 40 modulo 8 would be 0.
    backEnd.setStencilShift(40);
    EXPECT_EQ(backEnd.stencilShift(), 7u);
}

TEST_F(FlitmarkDrawBackEnd, SceneAndLayerValuesReachTheShader)
{
    // Mode bits of 0x20 reach the shader as layer mode 2.
    swif::Layer l = maskLayer("m", 0x20);
    Scene* s = loadScene({l});
    ASSERT_NE(s, nullptr);
    backEnd.setSceneAlpha(0.5f);
    drawOnce(s);
    EXPECT_EQ(device.sceneAlpha, 0.5f);
    EXPECT_EQ(device.layerMode, 2.0f);
    // 2D projection: (0, 0) is the top-left corner, (W, H) the bottom-right.
    const Matrix44& m = device.matrix;
    EXPECT_FLOAT_EQ(m.m[3][0], -1.0f);
    EXPECT_FLOAT_EQ(m.m[3][1], 1.0f);
    // Points are row vectors, so row 3 holds the translation. On a 1920 by 1080 screen the x scale
    // is 2/1920 and the y scale -2/1080, which turns y down into y up.
    EXPECT_FLOAT_EQ(1920.0f * m.m[0][0] + m.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(1080.0f * m.m[1][1] + m.m[3][1], -1.0f);
    backEnd.resetState();
    EXPECT_EQ(backEnd.sceneAlpha(), 1.0f);
    EXPECT_EQ(backEnd.textureOverrides(), nullptr);
}

TEST_F(FlitmarkDrawBackEnd, ThreeDimensionalLayersProjectThroughTheirCamera)
{
    swif::Layer l;
    l.name = "l3";
    l.flags = 1;
    // Pivot mode 4 is the centre, so the 100 by 100 cast spans -50..50 around the origin, where
    // the camera looks.
    swif::addCast(l, swifImageCast("a", 1, 0, 0, 100, 100, 4u << 19));
    Scene* s = loadScene({l});
    ASSERT_NE(s, nullptr);
    drawOnce(s);
    ASSERT_EQ(device.strips.size(), 1u);
    const Matrix44& m = device.matrix;
    // The camera looks at the origin: the cast's centre lands in the middle of the screen,
    // its top-left corner up and to the left.
    auto clip = [&](const float* p) {
        // Multiplies a row vector by the matrix and divides by w, giving normalised coordinates;
        // depth is expected between 0 and 1.
        float out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c];
        return std::vector<float>{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    };
    const float centre[3] = {0, 0, 0};
    const auto c = clip(centre);
    EXPECT_NEAR(c[0], 0.0f, 1e-5f);
    EXPECT_NEAR(c[1], 0.0f, 1e-5f);
    EXPECT_GT(c[2], 0.0f);
    EXPECT_LT(c[2], 1.0f);
    const auto corner = clip(device.strips[0].vertices[0].position);
    EXPECT_LT(corner[0], 0.0f);
    EXPECT_GT(corner[1], 0.0f) << "3D cells are y up";
}

} // namespace

} // namespace flitmark_draw_back_end_test
