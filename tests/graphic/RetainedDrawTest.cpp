// Rectangles the renderer keeps once drawn and copies back while their key stays the same:
// every frame must come out as the same draws made without keeping, pixel for pixel, while
// what lies under the rectangle, the key and the place change; and the copies must really
// stand in for the draws when nothing changes.
#include "support/HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace retained_draw_test {

namespace {

// The region read back: the rectangle and a margin round it.
constexpr int kReadX = 8, kReadY = 8, kReadW = 96, kReadH = 80;

// What one frame draws: an underlay over the whole region in a colour of its own, then the
// drawer's rectangle at (x, y): an opaque base, a translucent band inside it and a
// translucent bar reaching 6 pixels past its right edge (which is never kept).
struct Frame {
    uint8_t underlay;
    uint8_t base;
    uint8_t band;
    float x, y;
    // The base at alpha 0.5: nothing it draws decides the rectangle's pixels alone.
    bool translucentBase = false;
    // The band writes depth as well.
    bool bandWritesDepth = false;
};

struct Key {
    uint8_t base, band, translucentBase, bandWritesDepth;
};

class RetainedDrawTest : public SharedRendererTest {
protected:
    void TearDown() override
    {
        if (!noRenderer()) {
            graphic->setCutsEnabled(true);
            graphic->setDepthTest(false, false, 7);
            graphic->setBlendMode(1);
        }
        SharedRendererTest::TearDown();
    }

    static void rect(float x, float y, float w, float h, uint8_t grey, float alpha)
    {
        graphic->setColor(grey / 255.0f, (255 - grey) / 255.0f, 0.5f);
        graphic->setAlpha(alpha);
        graphic->drawRect(x, y, 0.0f, w, h);
    }

    // One frame from its beginning; the pixels of the region, top row first.
    std::vector<uint8_t> drawFrame(const Frame& f)
    {
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        graphic->setTexture(nullptr);
        graphic->setBlendMode(1);
        graphic->setDepthTest(false, false, 7);
        rect(0, 0, 200, 200, f.underlay, 1.0f);
        Key key{f.base, f.band, f.translucentBase, f.bandWritesDepth};
        graphic->beginRetained(this, &key, sizeof key, f.x, f.y, 48, 40);
        rect(f.x, f.y, 48, 40, f.base, f.translucentBase ? 0.5f : 1.0f);
        if (f.bandWritesDepth) graphic->setDepthTest(true, true, 7);
        rect(f.x + 4, f.y + 10, 40, 8, f.band, 0.5f);
        graphic->setDepthTest(false, false, 7);
        rect(f.x + 30, f.y + 24, 24, 8, f.band, 0.5f);
        graphic->endRetained(this);
        graphic->endScene();
        std::vector<uint8_t> pixels(size_t(kReadW) * kReadH * 4);
        GraphicDevice::readPixels(kReadX, int(graphic->backBufferHeight()) - kReadY - kReadH, kReadW, kReadH, pixels.data());
        graphic->present(2);
        return pixels;
    }

    // The frames drawn without keeping (the renderer's cuts off), then with: each frame the
    // same to the last byte.
    // Returns the copies made.
    uint32_t expectSameAsDrawn(const std::vector<Frame>& frames)
    {
        graphic->forgetRetained(this);
        graphic->setCutsEnabled(false);
        std::vector<std::vector<uint8_t>> drawn;
        for (const Frame& f : frames) drawn.push_back(drawFrame(f));
        graphic->setCutsEnabled(true);
        const uint32_t copies = graphic->retainedCopies();
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::vector<uint8_t> kept = drawFrame(frames[i]);
            long differing = 0;
            for (size_t k = 0; k + 3 < kept.size(); k += 4) differing += std::memcmp(&kept[k], &drawn[i][k], 4) != 0;
            EXPECT_EQ(differing, 0) << "frame " << i;
        }
        // Nothing the draws promised was left undrawn.
        EXPECT_EQ(graphic->coverFaults(), 0u);
        return graphic->retainedCopies() - copies;
    }
};

TEST_F(RetainedDrawTest, CopiesStandInForTheDrawsWhileNothingChanges)
{
    // The underlay changes every frame: the rectangle hides it, the bar reaching out
    // blends over it. The key changes at frame 6 and the place at frame 9.
    std::vector<Frame> frames;
    for (int i = 0; i < 12; ++i) {
        Frame f{static_cast<uint8_t>(30 + 17 * i), 200, 90, 20.0f, 16.0f};
        if (i >= 6) f.band = 140;
        if (i >= 9) f.x = 23.0f;
        frames.push_back(f);
    }
    const uint32_t keeps = graphic->retainedKeeps();
    // New key: drawn, seen again: drawn and kept, then copied; the same after each change.
    // Copies at frames 2-5, 8, 11.
    EXPECT_EQ(expectSameAsDrawn(frames), 6u);
    EXPECT_EQ(graphic->retainedKeeps() - keeps, 3u);
}

TEST_F(RetainedDrawTest, DrawsThatCannotBeStoodInForAreNeverKept)
{
    struct Case {
        const char* what;
        Frame frame;
        bool kept;
    };
    const Case cases[] = {
        // The base lets the underlay through: the pixels are not the drawer's alone.
        {"translucent base", {50, 200, 90, 20.0f, 16.0f, true, false}, false},
        // A depth write inside: a copy could not make it.
        {"depth written", {50, 200, 90, 20.0f, 16.0f, false, true}, false},
        // Half a pixel off the grid the base still covers whole pixels, which are kept.
        {"between pixels", {50, 200, 90, 20.5f, 16.5f, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Frame> frames;
        for (int i = 0; i < 5; ++i) {
            Frame f = c.frame;
            f.underlay = static_cast<uint8_t>(40 + 31 * i);
            frames.push_back(f);
        }
        const uint32_t keeps = graphic->retainedKeeps();
        const uint32_t copies = expectSameAsDrawn(frames);
        EXPECT_EQ(copies, c.kept ? 3u : 0u);
        EXPECT_EQ(graphic->retainedKeeps() - keeps, c.kept ? 1u : 0u);
    }
}

TEST_F(RetainedDrawTest, ABracketLeftOpenEndsWithTheFrame)
{
    // Kept, then copied in a frame whose drawer never closes its bracket: the frame's end
    // takes its cut away, and the next frame draws whole where the cut was.
    const Frame f{60, 200, 90, 20.0f, 16.0f};
    graphic->forgetRetained(this);
    for (int i = 0; i < 2; ++i) drawFrame(f);
    const uint32_t copies = graphic->retainedCopies();
    graphic->beginFrame();
    graphic->selectTarget(0, true);
    Key key{f.base, f.band, 0, 0};
    ASSERT_TRUE(graphic->beginRetained(this, &key, sizeof key, f.x, f.y, 48, 40));
    EXPECT_EQ(graphic->retainedCopies(), copies + 1);
    graphic->endScene();
    graphic->present(2);
    graphic->beginFrame();
    graphic->selectTarget(0, true);
    graphic->setTexture(nullptr);
    graphic->setBlendMode(1);
    rect(f.x, f.y, 48, 40, 10, 1.0f);
    graphic->endScene();
    // Inside the old cut the rectangle just drawn shows: red 10, green 245.
    const uint32_t pixel = headlessPixelAt(int(f.x) + 24, int(f.y) + 20);
    EXPECT_EQ(pixel & 0xFF, 10u);
    EXPECT_EQ((pixel >> 8) & 0xFF, 245u);
    EXPECT_EQ(graphic->coverFaults(), 0u);
    graphic->present(2);
}

TEST_F(RetainedDrawTest, OutsideTheDrawPassOrWithTheCutsOffNothingIsKept)
{
    Key key{1, 2, 0, 0};
    // No frame begun.
    graphic->present(2);
    EXPECT_FALSE(graphic->beginRetained(this, &key, sizeof key, 0, 0, 10, 10));
    graphic->endRetained(this);
    // A key longer than the renderer holds.
    graphic->beginFrame();
    graphic->selectTarget(0, true);
    uint8_t large[65] = {};
    EXPECT_FALSE(graphic->beginRetained(this, large, sizeof large, 0, 0, 10, 10));
    graphic->endRetained(this);
    graphic->present(2);
}

} // namespace

} // namespace retained_draw_test
