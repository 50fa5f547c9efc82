/*
 * Draws one small scene of coloured quads and compares single pixels with colours worked out by
 * hand. sampleLayout describes the scene and the fixture takes it through the layout override. A
 * test changes the player first, then calls drawFrame, then samples points chosen inside or just
 * outside a quad.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"
#include "formats/SwifWriter.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Flitmark/Records.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/ResFlitmarkProject.h"
#include "graphic/VramAllocator.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/FlitmarkTestAllocator.h"
#include "support/HeadlessGraphics.h"
#include "support/TempAssetRoot.h"
#include "support/FlitmarkPlayerReadBack.h"
#include "support/SwifSamples.h"

namespace flitmark_read_back_test {

// UI layouts drawn through the whole chain (archive, project resource, scene player, draw
// back end, UI shader) into the headless renderer, and read back pixel by pixel.

namespace {

using Bytes = std::vector<uint8_t>;

using namespace flitmark_readback;

swif::Cast cropped(swif::Cast c, int16_t cell)
{
    // The last number picks the cell of the texture. In sampleLayout cell 0 is the left half, 1
    // the right half and 2 the whole picture.
    c.image.crops[0] = {{0, 0, cell}};
    c.image.initialCrop[0] = 0;
    return c;
}

swif::Layout sampleLayout()
{
    swif::Layer pictures;
    pictures.name = "pictures";
    // Position and size put this quad at 100 to 150 on both axes, so a sample at 125 is well
    // inside, while x = 99 or y = 151 must stay black.
    swif::addCast(pictures, cropped(swifImageCast("red", 1, 100, 100, 50, 50), 0));
    swif::addCast(pictures, cropped(swifImageCast("blue", 2, 200, 100, 50, 50), 1));
    // No crop is set for this one, so it has no texture and shows its vertex colours alone.
    swif::Cast green = swifImageCast("green", 3, 300, 100, 50, 50);
    for (auto& color : green.image.vertexColors)
        color = kGreen;
    swif::addCast(pictures, green);
    // Uses the whole picture, because with a single-colour half a flip could not be seen.
    // Mirrored, blue shows at x = 410 and red at 440.
    swif::addCast(pictures, cropped(swifImageCast("mirrored", 4, 400, 100, 50, 50, 0x10), 2));
    swif::Cast faded = cropped(swifImageCast("lit", 5, 500, 100, 50, 50), 0);
    faded.data.illumination = headlessRgba(0, 0, 255, 255); // red + blue light
    swif::addCast(pictures, faded);

    // A mask layer writes stencil bit 0 where its quad lies; the masked layer after it draws
    // only there.
    swif::Layer mask;
    mask.name = "mask";
    mask.flags = 0x10 | (0x01u << 24);
    swif::addCast(mask, swifImageCast("hole", 1, 100, 300, 50, 50));
    swif::Layer masked;
    masked.name = "masked";
    // Both layers carry the value 0x01, the mask shifted by 24 and this one by 16. The two have to
    // name the same bit, or the quad would be tested against a bit the mask never wrote.
    masked.flags = 0x40 | (0x01u << 16);
    // Covers 50 to 250 across and 250 to 400 down, well beyond the 50 by 50 hole. The samples at
    // (75, 275) and (225, 375) lie in this quad, so only the mask can keep them black.
    swif::Cast big = swifImageCast("big", 1, 50, 250, 200, 150);
    for (auto& color : big.image.vertexColors)
        color = kGreen;
    swif::addCast(masked, big);

    swif::Scene scene;
    scene.name = "main";
    scene.layers = {pictures, mask, masked};
    swif::Layout layout;
    swif::Texture texture{"halves", 4, 2, 0x110, {{0.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}}};
    layout.textureLists = {{"list", {texture}}};
    layout.scenes = {scene};
    return layout;
}

class FlitmarkReadBack : public FlitmarkPlayerReadBack {
protected:
    swif::Layout layout() override { return sampleLayout(); }
};

TEST_F(FlitmarkReadBack, CellsDrawTheirCropsColoursAndFlips)
{
    drawFrame();
    EXPECT_EQ(headlessPixelAt(125, 125), kRed);
    EXPECT_EQ(headlessPixelAt(225, 125), kBlue);
    EXPECT_EQ(headlessPixelAt(325, 125), kGreen) << "untextured: the vertex colour";
    EXPECT_EQ(headlessPixelAt(410, 125), kBlue) << "mirrored: the right half on the left";
    EXPECT_EQ(headlessPixelAt(440, 125), kRed);
    EXPECT_EQ(headlessPixelAt(525, 125), headlessRgba(255, 0, 255, 255)) << "illumination adds its colour";
    EXPECT_EQ(headlessPixelAt(99, 125), kBlack);
    EXPECT_EQ(headlessPixelAt(125, 151), kBlack);
}

TEST_F(FlitmarkReadBack, MaskedLayersDrawOnlyInsideTheMask)
{
    drawFrame();
    EXPECT_EQ(headlessPixelAt(125, 325), kGreen) << "inside the mask";
    EXPECT_EQ(headlessPixelAt(75, 275), kBlack) << "outside the mask";
    EXPECT_EQ(headlessPixelAt(225, 375), kBlack);
    // A stencil test left on would also cut whatever is drawn after the scene.
    EXPECT_FALSE(GraphicDevice::appliedDepthStencil().stencilEnable) << "the stencil test ends with the scene";
}

TEST_F(FlitmarkReadBack, PlayersPlaceFadeAndReplaceTextures)
{
    // Player settings are made before drawFrame, since the frame is drawn with the values in place
    // at that time.
    player->position[0] = 100.0f;
    player->alpha = 128;
    ResTex* replacement = ResTex::ResTexFromRecord(nullptr, nullptr, 3);
    Formats::RgbaImage blue = Formats::makeImage(1, 1, kBlue);
    Formats::DdsImage dds;
    dds.format = 28;
    dds.width = dds.height = 1;
    dds.surfaces = {blue};
    const Bytes bytes = Formats::ddsWrite(dds);
    ASSERT_EQ(replacement->createFromImage(bytes.data(), bytes.size()), 0);
    player->setTextureOverride(0, replacement, true);
    drawFrame();
    const uint32_t shifted = headlessPixelAt(225, 125); // "red" moved right by 100
    // The low byte is red and the byte at bit 16 is blue. The quad's own texel would give red
    // here, the override gives blue.
    EXPECT_EQ(shifted & 0xFF, 0u) << "red replaced by the override";
    // Full blue at alpha 128 over black is 255 * 128 / 255 = 128. The margin of 2 allows for
    // rounding in the blend.
    EXPECT_NEAR(int((shifted >> 16) & 0xFF), 128, 2) << "half the scene's alpha";
    // The shift by 100 leaves nothing at the old place of "red".
    EXPECT_EQ(headlessPixelAt(125, 125), kBlack);
}

} // namespace

} // namespace flitmark_read_back_test
