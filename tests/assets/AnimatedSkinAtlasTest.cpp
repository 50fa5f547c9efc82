// The animated skin (skin 8): the drawers step a cell's u by its frame step every eight
// frames, four frames in all, so every animated cell needs four frames of its own picture,
// side by side, that run into no other cell; and the atlas painted for it has them.

#include "PieceAtlas.h"

#include "presentation/PieceCellTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace animated_skin_atlas_test {

namespace {

struct Box {
    float x0, y0, x1, y1;
    int owner;  // cell number, or -1 for the fixed pictures
};

bool overlap(const Box& a, const Box& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

Box boxOf(const SpriteCell& c, int owner) { return Box{c.u, c.v, c.u + c.width, c.v + c.height, owner}; }

// Every frame of every animated cell, and every fixed picture the animated atlas keeps at
// the normal atlas's place (unanimated cells, loss marks, warning icons, trail pieces).
std::vector<Box> everyPicture()
{
    std::vector<Box> boxes;
    const auto& cells = PieceCellTable::animatedCells();
    for (int i = 0; i < PieceCellTable::kCells; ++i) {
        const int step = PieceCellTable::animatedFrameStep(i);
        const SpriteCell& c = cells[size_t(i)];
        if (step > 0) {
            for (int f = 0; f < PieceCellTable::kAnimatedFrames; ++f)
                boxes.push_back(boxOf(SpriteCell{c.u + float(step * f), c.v, c.width, c.height}, i));
        } else if (i >= PieceCellTable::kColours * PieceCellTable::kBlockCells && c.width > 0) {
            boxes.push_back(boxOf(c, i));
        }
    }
    for (const SpriteCell& c : PieceCellTable::lossMarkCells()) boxes.push_back(boxOf(c, -1));
    for (const SpriteCell& c : PieceCellTable::warningCells()) boxes.push_back(boxOf(c, -1));
    for (const SpriteCell& c : PieceCellTable::dashFigureCells()) boxes.push_back(boxOf(c, -1));
    boxes.push_back(boxOf(PieceCellTable::kTrailPiece, -1));
    boxes.push_back(boxOf(PieceCellTable::kTrailPieceLarge, -1));
    boxes.push_back(boxOf(PieceCellTable::kAnimatedTrailPiece, -1));
    boxes.push_back(boxOf(PieceCellTable::kAnimatedTrailPieceLarge, -1));
    boxes.push_back(boxOf(PieceCellTable::kGarbageFragment, -1));
    return boxes;
}

// Mean colour and coverage of the opaque texels of a rectangle.
struct Coverage {
    int opaque = 0;
    double r = 0, g = 0, b = 0;
};

Coverage coverageOf(const Formats::RgbaImage& image, const SpriteCell& c)
{
    Coverage k;
    for (uint32_t y = uint32_t(c.v); y < uint32_t(c.v + c.height); ++y)
        for (uint32_t x = uint32_t(c.u); x < uint32_t(c.u + c.width); ++x) {
            const uint8_t* p = image.at(x, y);
            if (p[3] < 200) continue;
            ++k.opaque;
            k.r += p[0];
            k.g += p[1];
            k.b += p[2];
        }
    if (k.opaque) {
        k.r /= k.opaque;
        k.g /= k.opaque;
        k.b /= k.opaque;
    }
    return k;
}

} // namespace

TEST(AnimatedSkinAtlasTest, TheTableKeepsTheNumberingAndTheSizesOfTheNormalTable)
{
    const auto& normal = PieceCellTable::normalCells();
    const auto& animated = PieceCellTable::animatedCells();
    for (int i = 0; i < PieceCellTable::kCells; ++i) {
        EXPECT_EQ(animated[size_t(i)].width, normal[size_t(i)].width) << "cell " << i;
        EXPECT_EQ(animated[size_t(i)].height, normal[size_t(i)].height) << "cell " << i;
    }
    // The steps the drawers use on this skin: one grid step for blobs and garbage, two for
    // the joined triple and double, 136 for the big blob and cells 164 to 174.
    struct Case {
        int cell, step;
    } cases[] = {{0, 72}, {16, 72}, {18, 72}, {19, 144}, {20, 144}, {21, 136}, {26, 72}, {32 * 4 + 19, 144},
                 {160, 72}, {163, 72}, {164, 136}, {174, 136}, {175, 0}, {179, 0}, {209, 0}, {5, 0}};
    for (const Case& c : cases) EXPECT_EQ(PieceCellTable::animatedFrameStep(c.cell), c.step) << "cell " << c.cell;
    // A skin that joins no blobs shows the unlinked blob for every link mask.
    for (int c = 0; c < PieceCellTable::kColours; ++c)
        for (int mask = 1; mask < 16; ++mask) {
            const SpriteCell& linked = animated[size_t(32 * c + mask)];
            EXPECT_EQ(linked.u, animated[size_t(32 * c)].u);
            EXPECT_EQ(linked.v, animated[size_t(32 * c)].v);
        }
}

TEST(AnimatedSkinAtlasTest, EveryFrameLiesInsideTheAtlasAndApartFromEveryOtherPicture)
{
    const std::vector<Box> boxes = everyPicture();
    for (const Box& b : boxes) {
        EXPECT_GE(b.x0, 0.0f) << "cell " << b.owner;
        EXPECT_GE(b.y0, 0.0f) << "cell " << b.owner;
        EXPECT_LE(b.x1, float(PieceCellTable::kAnimatedAtlasWidth)) << "cell " << b.owner;
        EXPECT_LE(b.y1, float(PieceCellTable::kAnimatedAtlasHeight)) << "cell " << b.owner;
    }
    int overlaps = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (overlap(boxes[i], boxes[j]) && overlaps++ < 5)
                ADD_FAILURE() << "cells " << boxes[i].owner << " and " << boxes[j].owner << " overlap at ("
                              << boxes[j].x0 << ", " << boxes[j].y0 << ")";
    EXPECT_EQ(overlaps, 0);
    // Unpacked it must fit a packed file (16 MiB - 1 with the 128-byte header).
    EXPECT_LT(uint64_t(PieceCellTable::kAnimatedAtlasWidth) * PieceCellTable::kAnimatedAtlasHeight * 4 + 128,
              uint64_t(0xFFFFFF));
}

TEST(AnimatedSkinAtlasTest, ThePaintedAtlasHasFourDrawingsOfEachAnimatedBlob)
{
    PieceAtlas::Style style;
    std::string error;
    ASSERT_TRUE(PieceAtlas::parseStyle("animated yes\ncolour1 #e8603f\nmark1 ring\ncolour2 #4fbf5f\nmark2 triangle\n"
                                       "colour3 #2f47a8\nmark3 diamond\ncolour4 #f7d24a\nmark4 star\n"
                                       "colour5 #9348bf\nmark5 cross\n",
                                       style, &error))
        << error;
    const Formats::RgbaImage atlas = PieceAtlas::paint(style);
    ASSERT_EQ(atlas.width, uint32_t(PieceCellTable::kAnimatedAtlasWidth));
    ASSERT_EQ(atlas.height, uint32_t(PieceCellTable::kAnimatedAtlasHeight));
    const auto& cells = PieceCellTable::animatedCells();
    const uint32_t colours[3] = {0xe8603f, 0x4fbf5f, 0x2f47a8};
    for (int c = 0; c < 3; ++c) {
        const SpriteCell& blob = cells[size_t(32 * c)];
        double firstR = 0;
        int firstOpaque = 0;
        for (int f = 0; f < PieceCellTable::kAnimatedFrames; ++f) {
            const SpriteCell frame{blob.u + 72.0f * float(f), blob.v, blob.width, blob.height};
            const Coverage k = coverageOf(atlas, frame);
            // Most of the cell is the blob, in its colour (outline and mark pull the mean a little).
            EXPECT_GT(k.opaque, int(blob.width * blob.height) / 2) << "colour " << c + 1 << " frame " << f;
            const double want[3] = {double(colours[c] >> 16), double((colours[c] >> 8) & 0xFF), double(colours[c] & 0xFF)};
            EXPECT_NEAR(k.r, want[0], 60.0) << "colour " << c + 1 << " frame " << f;
            EXPECT_NEAR(k.g, want[1], 60.0) << "colour " << c + 1 << " frame " << f;
            EXPECT_NEAR(k.b, want[2], 60.0) << "colour " << c + 1 << " frame " << f;
            if (f == 0) {
                firstR = k.r;
                firstOpaque = k.opaque;
            } else {
                // A different drawing, not the same one copied.
                EXPECT_TRUE(k.opaque != firstOpaque || std::abs(k.r - firstR) > 0.01) << "frame " << f;
            }
        }
    }
}

} // namespace animated_skin_atlas_test
