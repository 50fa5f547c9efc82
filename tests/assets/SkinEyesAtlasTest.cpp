// Each built-in skin's atlas carries the eyed blob of its joined sprites where that skin's
// own eye table puts the eyes at rest, so the drawn eyes sit on a blob whatever the skin;
// and each skin's recipe is painted with its own table.

#include "PieceAtlas.h"

#include "presentation/CurrentSkin.h"
#include "presentation/PieceCellTable.h"
#include "presentation/PieceDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace skin_eyes_atlas_test {

namespace {

bool opaque(const Formats::RgbaImage& image, int x, int y) { return image.at(uint32_t(x), uint32_t(y))[3] >= 128; }

TEST(SkinEyesAtlasTest, RecipesOfTheBuiltInSkinsPaintWithTheirOwnEyes)
{
    struct Case {
        const char* label;
        int skin;
    };
    const Case cases[] = {
        {"nubi/nubi2P/nubi_tide.dat.packed.pieces", 0},
        {"nubi/nubi2P/nubi_crayon.dat.packed.pieces", 8},
        {"nubi/nubi2P/nubi_handy.dat.pieces", 14},
        {"nubi/nubi2P/nubi_handy.datx.pieces", 0},  // not a skin file of the table
        {"common/some_style.pieces", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PieceAtlas::skinOfRecipe(c.label), c.skin) << c.label;
}

TEST(SkinEyesAtlasTest, TheEyedBlobOfEveryJoinedSpriteLiesWhereTheSkinsEyesRest)
{
    PieceAtlas::Style style;
    std::string why;
    ASSERT_TRUE(PieceAtlas::parseStyle("colour1 #e8603f\nmark1 ring\ncolour2 #4fbf5f\nmark2 triangle\n"
                                       "colour3 #3f7fe8\nmark3 diamond\ncolour4 #e8c83f\nmark4 star\n"
                                       "colour5 #a05fd0\nmark5 cross\ncorner 0.36\n",
                                       style, &why))
        << why;
    const auto& cells = PieceCellTable::normalCells();
    // A blob is 64 x 60 texels with its outline 1 texel inside: 31 texels from its centre to
    // either side and 29 up to its top; an eyed blob near the cell's edge is as much smaller
    // as keeps it whole inside the cell, its centre still on the eyes.
    constexpr double kSlack = 1.5;
    for (int skin : {0, 3, 7, 13, 14}) {
        style.skin = skin;
        const Formats::RgbaImage atlas = PieceAtlas::paint(style);
        for (int colour = 1; colour <= 5; ++colour) {
            const SpriteCell& eyes = cells[size_t(32 * (colour - 1) + 17)];
            for (int inBlock : {18, 19, 20}) {
                SCOPED_TRACE(testing::Message() << "skin " << skin << " colour " << colour << " cell " << inBlock);
                const SpriteCell& body = cells[size_t(32 * (colour - 1) + inBlock)];
                float px, py;
                ASSERT_TRUE(Nubi::P2P::joinedEyePoint(Nubi::P2P::builtInSkinEyes(skin), colour, inBlock, body.width,
                                                      body.height, eyes.width, eyes.height, &px, &py));
                const double cx = body.u + px, cy = body.v + py;
                const int x = int(std::floor(cx)), y = int(std::floor(cy));
                const int left = int(body.u), right = int(body.u + body.width) - 1, top = int(body.v);
                ASSERT_TRUE(opaque(atlas, x, y)) << "the eyes rest on the body";
                // The double's blobs stand on the column it fills, a sixth of a cell left of its
                // anchor: its eyed blob keeps inside that column, and the blob below and beside
                // it may reach further along the row.
                const bool dbl = inBlock == 20;
                const double column = dbl ? body.width * 0.5 - 64.0 / 6 : 0.0;
                const double colLeft = dbl ? std::max(0.0, column - 32.0) : 0.0;
                const double colRight = dbl ? std::min(double(body.width), column + 32.0) : double(body.width);
                const double halfWidth = std::min({32.0, double(px) - colLeft, colRight - px}) - 1.0;
                const double halfHeight = std::min({30.0, double(py), double(body.height) - py}) - 1.0;
                ASSERT_GT(halfWidth, 8.0) << "the eyes rest well inside the cell";
                ASSERT_GT(halfHeight, 8.0) << "the eyes rest well inside the cell";
                // The row through the eyes: the blob reaches as far to each side of them.
                int l = x, r = x;
                while (l - 1 >= left && opaque(atlas, l - 1, y)) --l;
                while (r + 1 <= right && opaque(atlas, r + 1, y)) ++r;
                if (dbl) {
                    EXPECT_LE(l, cx - halfWidth + kSlack);
                    EXPECT_NEAR(r + 1, body.u + colRight, kSlack) << "the double ends with its column";
                } else {
                    EXPECT_NEAR(l, cx - halfWidth, kSlack);
                    EXPECT_NEAR(r + 1, cx + halfWidth, kSlack);
                }
                // Its top lies as far above them (the double's upper blob may stand higher).
                int t = y;
                while (t - 1 >= top && opaque(atlas, x, t - 1)) --t;
                if (dbl) EXPECT_LE(t, cy - halfHeight + kSlack);
                else EXPECT_NEAR(t, cy - halfHeight, kSlack);
            }
        }
    }
}

} // namespace
} // namespace skin_eyes_atlas_test
