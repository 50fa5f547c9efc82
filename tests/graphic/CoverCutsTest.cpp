// Cuts around promised covers: the bands that stay of an area (against a pixel-by-pixel model),
// and the renderer leaving a promised rectangle out of earlier draws, checking the cover when
// it draws, and drawing whole what must be.
#include "support/HeadlessGraphics.h"

#include "graphic/CoverCuts.h"

#include <gtest/gtest.h>

#include <vector>

namespace cover_cuts_test {

namespace {

// The pixels of a 40 x 30 grid inside `area` and outside every cut, marked one by one.
std::vector<int> modelOutside(const PixelRect& area, const std::vector<PixelRect>& cuts)
{
    // One int per pixel, row by row at y * 40 + x, the same layout the test uses for its count of
    // drawn pixels, so the two grids compare directly.
    std::vector<int> grid(40 * 30, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Rectangles are half-open: left and top belong to them, right and bottom do not. An
            // area from 2 to 30 holds columns 2 to 29.
            bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            for (const PixelRect& c : cuts)
                in = in && !(x >= c.left && x < c.right && y >= c.top && y < c.bottom);
            grid[y * 40 + x] = in ? 1 : 0;
        }
    return grid;
}

// Each case adds its cuts, asks for the bands and counts how often each pixel is drawn. Comparing
// the counts with the 0 or 1 of the model finds both kinds of error: a gap gives 0 where 1 is due,
// and overlapping bands give 2.
TEST(CoverCutsBands, BandsCoverTheAreaOutsideTheCutsOnceEach)
{
    struct Case {
        const char* what;
        PixelRect area;
        std::vector<PixelRect> cuts;
        // The hole in the middle needs four: above, left, right and below. Two fields side by side
        // need a fifth for the strip between them.
        int most; // bands at most (merged down the area)
    };
    const Case cases[] = {
        {"no cut", {2, 3, 30, 20}, {}, 1},
        {"cut elsewhere", {2, 3, 20, 20}, {{25, 3, 30, 10}}, 1},
        {"hole in the middle", {0, 0, 40, 30}, {{10, 10, 20, 20}}, 4},
        {"cut over all", {5, 5, 15, 15}, {{0, 0, 40, 30}}, 0},
        {"cut past the left edge", {5, 5, 35, 25}, {{0, 0, 10, 30}}, 1},
        {"two fields side by side", {0, 0, 40, 30}, {{4, 5, 14, 25}, {26, 5, 36, 25}}, 5},
        {"overlapping cuts", {0, 0, 40, 30}, {{5, 5, 20, 20}, {15, 10, 30, 25}}, 8},
        {"touching cuts", {0, 0, 40, 30}, {{5, 5, 20, 20}, {20, 5, 30, 20}}, 4},
        {"eight cuts", {0, 0, 40, 30},
         {{0, 0, 3, 3}, {5, 5, 9, 9}, {10, 1, 12, 28}, {15, 15, 39, 17}, {20, 20, 25, 29}, {30, 2, 38, 6},
          {1, 20, 8, 29}, {33, 22, 40, 30}},
         CoverCuts::kMaxBands},
        {"empty area", {10, 10, 10, 20}, {{0, 0, 40, 30}}, 0},
    };
    for (const Case& c : cases) {
        CoverCuts cuts;
        // Only the addresses are used, as keys. Each cut needs its own, since a second promise
        // under one owner is refused.
        int owner[CoverCuts::kMaxCuts];
        for (size_t i = 0; i < c.cuts.size(); ++i) ASSERT_TRUE(cuts.add(&owner[i], c.cuts[i])) << c.what;
        PixelRect bands[CoverCuts::kMaxBands];
        const int n = cuts.bandsOutside(c.area, bands);
        EXPECT_LE(n, c.most) << c.what;
        // The areas in the table must stay within 40 x 30 pixels, because the index into this grid
        // relies on it.
        std::vector<int> drawn(40 * 30, 0);
        for (int b = 0; b < n; ++b)
            for (int y = bands[b].top; y < bands[b].bottom; ++y)
                for (int x = bands[b].left; x < bands[b].right; ++x) ++drawn[y * 40 + x];
        EXPECT_EQ(drawn, modelOutside(c.area, c.cuts)) << c.what;
    }
}

// A refused promise must leave nothing behind: the owner refused for an empty rectangle succeeds
// straight afterwards with a real one. Removing one owner's promise leaves the other's in place.
TEST(CoverCutsBands, PromisesAreOnePerOwnerAndWithdrawn)
{
    CoverCuts cuts;
    int a = 0, b = 0;
    EXPECT_TRUE(cuts.add(&a, {0, 0, 10, 10}));
    EXPECT_FALSE(cuts.add(&a, {20, 20, 30, 30})) << "a second promise of one owner";
    EXPECT_FALSE(cuts.add(&b, {5, 5, 5, 9})) << "an empty rectangle";
    EXPECT_TRUE(cuts.add(&b, {20, 20, 30, 30}));
    cuts.remove(&a);
    EXPECT_EQ(cuts.find(&a), nullptr);
    ASSERT_NE(cuts.find(&b), nullptr);
    EXPECT_EQ(cuts.find(&b)->left, 20);
    EXPECT_FALSE(cuts.touches({0, 0, 10, 10}));
    // This meets the remaining rectangle in the single pixel (25, 20), since its bottom of 21 is
    // exclusive.
    EXPECT_TRUE(cuts.touches({25, 0, 26, 21}));
}

// Depth starts off because draws that write depth are not cut, which would hide what most of these
// tests look at.
class RendererCovers : public SharedRendererTest {
protected:
    void SetUp() override
    {
        SharedRendererTest::SetUp();
        if (noRenderer()) return;
        graphic->beginFrame();
        graphic->setDepthTest(false, false, 1);
    }
    void TearDown() override
    {
        if (!noRenderer()) {
            graphic->endScene();
            graphic->setDepthTest(false, false, 1);
        }
    }
    void fill(float x, float y, float w, float h, float r, float g, float b, float a = 1.0f)
    {
        // The texture is cleared so the colour alone decides the pixel, and alpha goes back to 1
        // so that a translucent fill does not affect later ones.
        graphic->setTexture(nullptr);
        graphic->setColor(r, g, b);
        graphic->setAlpha(a);
        graphic->drawRect(x, y, 0.0f, w, h);
        graphic->setAlpha(1.0f);
    }
    // Drops the top byte, alpha. Red is the lowest byte, so a red fill reads 0x0000FF and a blue
    // one 0xFF0000.
    static uint32_t rgb(uint32_t pixel) { return pixel & 0xFFFFFFu; }

    // Its address names the promise; the value is never read.
    int owner_ = 0;
};

TEST_F(RendererCovers, EarlierDrawsLeaveThePromisedRectangleToItsCover)
{
    // The fault count runs on across frames and tests, so only the difference from here means
    // anything.
    const uint32_t faults = graphic->coverFaults();
    ASSERT_TRUE(graphic->promiseCover(&owner_, 100.0f, 100.0f, 200.0f, 100.0f));
    fill(0, 0, 1920, 1080, 0, 1, 0);
    // Left out inside the promise (the clear colour shows until the cover draws), drawn
    // around it up to its edges.
    EXPECT_EQ(rgb(headlessPixelAt(150, 150)), 0u);
    // The promise spans columns 100 to 299 and rows 100 to 199, so this is its last pixel. The
    // three checks below take the first pixels outside on the left, right and bottom.
    EXPECT_EQ(rgb(headlessPixelAt(299, 199)), 0u);
    EXPECT_EQ(rgb(headlessPixelAt(99, 150)), 0x00FF00u);
    EXPECT_EQ(rgb(headlessPixelAt(300, 150)), 0x00FF00u);
    EXPECT_EQ(rgb(headlessPixelAt(150, 200)), 0x00FF00u);
    // Drawing between beginCover and endCover is the owner's own, so the promise does not cut it.
    graphic->beginCover(&owner_);
    fill(100, 100, 200, 100, 1, 0, 0);
    graphic->endCover();
    EXPECT_EQ(rgb(headlessPixelAt(150, 150)), 0x0000FFu);
    // Drawn after its cover, nothing is cut any more.
    fill(140, 140, 20, 20, 0, 0, 1);
    EXPECT_EQ(rgb(headlessPixelAt(150, 150)), 0xFF0000u);
    graphic->endScene();
    EXPECT_EQ(graphic->coverFaults(), faults);
}

TEST_F(RendererCovers, DrawsThatWriteDepthAreDrawnWhole)
{
    ASSERT_TRUE(graphic->promiseCover(&owner_, 100.0f, 100.0f, 200.0f, 100.0f));
    graphic->setDepthTest(true, true, 1);
    fill(0, 0, 1920, 1080, 0, 1, 0);
    EXPECT_EQ(rgb(headlessPixelAt(150, 150)), 0x00FF00u) << "its depth is needed under the cover";
    graphic->setDepthTest(false, false, 1);
    graphic->beginCover(&owner_);
    fill(100, 100, 200, 100, 1, 0, 0);
    graphic->endCover();
}

// A cover must be opaque, fill the whole promise and be drawn at all. The second case starts one
// column late, leaving column 100 bare although its right edge still lies at 300. Each failure
// adds exactly one fault.
TEST_F(RendererCovers, ACoverThatDoesNotDrawAsPromisedIsAFault)
{
    struct Case {
        const char* what;
        float x, y, w, h, alpha;
    };
    const Case cases[] = {
        {"translucent", 100, 100, 200, 100, 0.5f},
        {"smaller than promised", 101, 100, 199, 100, 1.0f},
        {"never drawn", 0, 0, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // Every case promises under the same owner, so each needs a frame of its own in which the
        // former promise is gone.
        graphic->beginFrame();
        const uint32_t faults = graphic->coverFaults();
        ASSERT_TRUE(graphic->promiseCover(&owner_, 100.0f, 100.0f, 200.0f, 100.0f)) << c.what;
        // Zero width marks the case whose cover is never begun; the fault must then be counted by
        // the end of the scene.
        if (c.w > 0.0f) {
            graphic->beginCover(&owner_);
            fill(c.x, c.y, c.w, c.h, 1, 0, 0, c.alpha);
            graphic->endCover();
        }
        graphic->endScene();
        EXPECT_EQ(graphic->coverFaults(), faults + 1) << c.what;
    }
}

TEST_F(RendererCovers, TurnedRectanglesAndOtherTargetsAreNotPromised)
{
    graphic->pushMatrix();
    graphic->rotateZ(0.3f);
    EXPECT_FALSE(graphic->promiseCover(&owner_, 100.0f, 100.0f, 200.0f, 100.0f));
    // The turn is undone first, so the next refusal can only come from cuts being switched off.
    graphic->popMatrix(1);
    graphic->setCutsEnabled(false);
    EXPECT_FALSE(graphic->promiseCover(&owner_, 100.0f, 100.0f, 200.0f, 100.0f));
    // Neither SetUp nor TearDown here turns cuts on again, so the test must do it for those that
    // follow.
    graphic->setCutsEnabled(true);
}

} // namespace

} // namespace cover_cuts_test
