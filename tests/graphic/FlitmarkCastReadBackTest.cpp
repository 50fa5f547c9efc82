/*
 * Draws one layout holding a nine-slice frame, a two-character text and a mirrored square, then
 * compares single pixels of the headless renderer with the expected colours. The fixture hands the
 * layout to its base class through an override, and a test calls drawFrame before it reads pixels
 * back. The probe coordinates are worked out by hand from the positions and sizes in the layout,
 * so the two have to change together.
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

namespace flitmark_cast_read_back_test {

// Slice panels, texts and reflections drawn through the whole chain (archive, project
// resource, scene player, draw back end, UI shader) into the headless renderer, and read
// back pixel by pixel.

namespace {

using namespace flitmark_readback;

// A nine-slice frame at (100, 100), 100 × 60 with 16-pixel corners: red corners, blue
// edges and an untextured green middle; the text "AB" at (300, 100) in 20 × 20 glyphs (A
// red, B blue); a green square at (500, 100) mirrored across x = 600.
swif::Layout sampleLayout()
{
    swif::Layer panels;
    panels.name = "panels";
    swif::Cast frame = swifNinePanel(100.0f, 60.0f);
    frame.name = "frame";
    frame.data.position[0] = 100.0f;
    frame.data.position[1] = 100.0f;
    frame.slice.crops = {{0, 0, 0}, {0, 0, 1}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            swif::GridCell& g = frame.slice.cells[row * 3 + column];
            // A corner has neither index equal to 1 and the middle has both, which leaves four
            // edges. Row 0, column 1 is the top edge and takes crop 1, the blue half of the
            // texture.
            const bool corner = column != 1 && row != 1, middle = column == 1 && row == 1;
            g.crop = corner ? 0 : middle ? 0xffff : 1;
            if (middle)
                for (auto& color : g.vertexColors)
                    color = kGreen;
        }
    }
    swif::addCast(panels, frame);

    swif::Cast text = swifImageCast("text", 2, 300, 100, 100, 40, 0x100);
    text.image.hasText = true;
    text.image.text.string = "AB";
    // A crop is half of the 4 × 2 texture, so 2 × 2 texels, and a scale of 10 makes it 20 × 20. A
    // then covers x 300 to 320 and B 320 to 340.
    text.image.text.scaleX = text.image.text.scaleY = 10.0f;
    text.image.text.hasGlyphMap = true;
    text.image.text.glyphs = {{'A', {0, 0, 0}}, {'B', {0, 0, 1}}};
    swif::addCast(panels, text);

    swif::Cast square = swifImageCast("square", 3, 500, 100, 20, 20);
    for (auto& color : square.image.vertexColors)
        color = kGreen;
    square.image.effect.kind = 2;
    // The copy of a point lies at 2 × 600 - x, so the square at 500 to 520 reappears at 680 to
    // 700.
    square.image.effect.reflect.mirror = 600.0f;
    swif::addCast(panels, square);

    swif::Scene scene;
    scene.name = "main";
    scene.layers = {panels};
    swif::Layout layout;
    swif::Texture texture{"halves", 4, 2, 0x110, {{0.0f, 0.0f, 0.5f, 1.0f}, {0.5f, 0.0f, 1.0f, 1.0f}}};
    layout.textureLists = {{"list", {texture}}};
    layout.scenes = {scene};
    return layout;
}

class FlitmarkCastReadBack : public FlitmarkPlayerReadBack {
protected:
    swif::Layout layout() override { return sampleLayout(); }
};

// The frame spans 100 to 200 by 100 to 160. Probes 8 pixels inside a border hit the centre of a
// 16-pixel corner or edge, and those at 99, 201 and 161 fall just outside.
TEST_F(FlitmarkCastReadBack, NineSliceCellsKeepTheirCornersAndStretchTheMiddle)
{
    drawFrame();
    EXPECT_EQ(headlessPixelAt(108, 108), kRed) << "top-left corner";
    EXPECT_EQ(headlessPixelAt(150, 108), kBlue) << "top edge";
    EXPECT_EQ(headlessPixelAt(108, 130), kBlue) << "left edge";
    EXPECT_EQ(headlessPixelAt(150, 130), kGreen) << "middle";
    EXPECT_EQ(headlessPixelAt(192, 152), kRed) << "bottom-right corner";
    EXPECT_EQ(headlessPixelAt(99, 130), kBlack);
    EXPECT_EQ(headlessPixelAt(201, 130), kBlack);
    EXPECT_EQ(headlessPixelAt(150, 161), kBlack);
}

TEST_F(FlitmarkCastReadBack, TextModeDrawsOneGlyphQuadPerCharacter)
{
    drawFrame();
    EXPECT_EQ(headlessPixelAt(310, 110), kRed) << "A";
    EXPECT_EQ(headlessPixelAt(330, 110), kBlue) << "B";
    EXPECT_EQ(headlessPixelAt(350, 110), kBlack) << "no image behind the text";
    // The glyphs end at y = 120, so this point is still inside the 40-pixel-high cast but below
    // the text.
    EXPECT_EQ(headlessPixelAt(310, 125), kBlack);
}

TEST_F(FlitmarkCastReadBack, AReflectionDrawsTheMirroredCopy)
{
    drawFrame();
    EXPECT_EQ(headlessPixelAt(510, 110), kGreen);
    EXPECT_EQ(headlessPixelAt(690, 110), kGreen) << "2 × 600 - 510";
    EXPECT_EQ(headlessPixelAt(640, 110), kBlack);
}

} // namespace

} // namespace flitmark_cast_read_back_test
