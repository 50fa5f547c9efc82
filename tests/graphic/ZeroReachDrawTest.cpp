// Batches that reach no pixel centre through the scissor are left out, and so are the bands
// around a cover that hold none of a batch's pixels: the picture must come out exactly as the
// rasteriser's rule says (a pixel is drawn where its centre lies inside the rectangle), with
// the draws that fill something always sent.
#include "support/HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zero_reach_draw_test {

namespace {

// The region read back.
constexpr int kReadX = 0, kReadY = 0, kReadW = 96, kReadH = 64;
constexpr uint8_t kUnder = 40;  // grey of the underlay
constexpr uint8_t kDrawn = 220; // red of the rectangle under test

class ZeroReachDrawTest : public SharedRendererTest {
protected:
    void TearDown() override
    {
        if (!noRenderer()) {
            graphic->setCutsEnabled(true);
            graphic->setScissorFull();
            graphic->loadIdentity();
        }
        SharedRendererTest::TearDown();
    }

    static void rect(float x, float y, float w, float h, uint8_t red, uint8_t green)
    {
        graphic->setColor(red / 255.0f, green / 255.0f, 0.0f);
        graphic->setAlpha(1.0f);
        graphic->drawRect(x, y, 0.0f, w, h);
    }

    static std::vector<uint8_t> readRegion()
    {
        std::vector<uint8_t> pixels(size_t(kReadW) * kReadH * 4);
        GraphicDevice::readPixels(kReadX, int(graphic->backBufferHeight()) - kReadY - kReadH, kReadW, kReadH, pixels.data());
        return pixels;
    }

    // The red channel of pixel (x, y) of the region (y down).
    static uint8_t redAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return pixels[(size_t(kReadH - 1 - y) * kReadW + size_t(x)) * 4];
    }
};

// A frame with the underlay, then the rectangle (translated by `shift`, through the scissor
// rectangle given in pixels); each pixel of the region compared with the rule written out:
// drawn where its centre lies inside the rectangle and the scissor.
TEST_F(ZeroReachDrawTest, OnlyBatchesThatReachNoPixelCentreAreLeftOut)
{
    struct Case {
        const char* what;
        float x, y, w, h;
        float shift = 0.0f;
        int scissorLeft = 0, scissorTop = 0, scissorRight = kReadW, scissorBottom = kReadH;
    };
    const Case cases[] = {
        {"no width", 10.0f, 10.0f, 0.0f, 20.0f},
        {"no height", 10.0f, 10.0f, 20.0f, 0.0f},
        {"between two centres", 10.6f, 10.0f, 0.3f, 20.0f},
        {"between two rows", 10.0f, 30.55f, 20.0f, 0.4f},
        {"one column of centres", 10.4f, 20.2f, 0.2f, 2.6f},
        {"one pixel", 40.3f, 40.3f, 0.5f, 0.5f},
        {"a plain rectangle", 5.0f, 6.0f, 30.0f, 12.0f},
        {"wholly outside the scissor", 10.0f, 10.0f, 20.0f, 20.0f, 0.0f, 40, 0, kReadW, kReadH},
        {"half inside the scissor", 30.0f, 10.0f, 20.0f, 20.0f, 0.0f, 40, 0, kReadW, kReadH},
        {"moved by the frame onto the screen", -100.0f, 12.0f, 8.0f, 8.0f, 120.0f},
        {"moved by the frame off the screen", 20.0f, 12.0f, 8.0f, 8.0f, -200.0f},
    };
    for (const Case& c : cases) {
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        graphic->setTexture(nullptr);
        graphic->setBlendMode(0);
        // Depth written under a cut would be lost: such draws are never banded.
        graphic->setDepthTest(false, false, 7);
        rect(0, 0, 200, 200, kUnder, kUnder);
        // The frame is the identity here: the scissor's rectangle is in pixels.
        ASSERT_TRUE(graphic->clipToRect(float(c.scissorLeft), float(c.scissorTop), float(c.scissorRight - c.scissorLeft),
                                        float(c.scissorBottom - c.scissorTop)))
            << c.what;
        const PixelRect scissor = graphic->scissorRect();
        ASSERT_EQ(scissor.left, c.scissorLeft) << c.what;
        ASSERT_EQ(scissor.right, c.scissorRight) << c.what;
        graphic->pushMatrix();
        graphic->translate(c.shift, 0.0f, 0.0f);
        const uint64_t skipped = graphic->zeroDrawsSkipped();
        const uint64_t draws = GraphicDevice::drawsIssued();
        rect(c.x, c.y, c.w, c.h, kDrawn, 0);
        const bool wasSkipped = graphic->zeroDrawsSkipped() != skipped;
        const bool wasSent = GraphicDevice::drawsIssued() != draws;
        graphic->popMatrix(1);
        graphic->setScissorFull();
        graphic->endScene();
        const std::vector<uint8_t> pixels = readRegion();
        graphic->present(2);

        int expectedDrawn = 0, differing = 0;
        const float left = c.x + c.shift, right = c.x + c.shift + c.w, top = c.y, bottom = c.y + c.h;
        for (int y = 0; y < kReadH; ++y) {
            for (int x = 0; x < kReadW; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const bool inside = cx >= left && cx < right && cy >= top && cy < bottom && x >= scissor.left &&
                                    x < scissor.right && y >= scissor.top && y < scissor.bottom;
                expectedDrawn += inside;
                differing += redAt(pixels, x, y) != (inside ? kDrawn : kUnder);
            }
        }
        EXPECT_EQ(differing, 0) << c.what;
        // A rectangle that fills nothing is never sent; one that fills a pixel always is.
        EXPECT_EQ(wasSkipped, expectedDrawn == 0) << c.what;
        EXPECT_EQ(wasSent, expectedDrawn > 0) << c.what;
    }
}

// A batch under a promised cover is drawn in bands around it; a batch that lies within the
// cover, edges on the same pixel boundaries, leaves no band with a pixel in it and sends
// nothing. The picture is the one drawn with the cuts off.
TEST_F(ZeroReachDrawTest, BatchesUnderACoverSendOnlyBandsThatHoldPixels)
{
    bool promised = false;
    const auto frame = [&](bool cuts, long* sent) {
        graphic->setCutsEnabled(cuts);
        graphic->beginFrame();
        graphic->selectTarget(0, true);
        graphic->setTexture(nullptr);
        graphic->setBlendMode(0);
        // Depth written under a cut would be lost: such draws are never banded.
        graphic->setDepthTest(false, false, 7);
        promised = graphic->promiseCover(this, 20.0f, 10.0f, 40.0f, 30.0f);
        rect(0, 0, 200, 200, kUnder, kUnder);
        uint64_t before = GraphicDevice::drawsIssued();
        // Within the cover: nothing of it shows.
        rect(20.0f, 10.0f, 40.0f, 30.0f, kDrawn, 0);
        sent[0] = long(GraphicDevice::drawsIssued() - before);
        before = GraphicDevice::drawsIssued();
        // Reaching 5 pixels past the cover's right edge: only that band is drawn.
        rect(30.0f, 20.0f, 35.0f, 10.0f, kDrawn, 90);
        sent[1] = long(GraphicDevice::drawsIssued() - before);
        graphic->beginCover(this);
        rect(20.0f, 10.0f, 40.0f, 30.0f, 120, 200);
        graphic->endCover();
        graphic->endScene();
        std::vector<uint8_t> pixels = readRegion();
        graphic->present(2);
        return pixels;
    };
    long whole[2] = {}, cut[2] = {};
    const uint32_t faults = graphic->coverFaults();
    const std::vector<uint8_t> drawn = frame(false, whole);
    EXPECT_FALSE(promised) << "the cuts are off";
    const std::vector<uint8_t> kept = frame(true, cut);
    EXPECT_TRUE(promised);
    EXPECT_EQ(std::memcmp(drawn.data(), kept.data(), drawn.size()), 0);
    EXPECT_EQ(graphic->coverFaults(), faults);
    EXPECT_EQ(whole[0], 1);
    EXPECT_EQ(whole[1], 1);
    EXPECT_EQ(cut[0], 0);
    EXPECT_EQ(cut[1], 1);
    // The band right of the cover shows the second rectangle.
    EXPECT_EQ(redAt(kept, 62, 25), kDrawn);
    EXPECT_EQ(redAt(kept, 40, 25), 120);
}

} // namespace

} // namespace zero_reach_draw_test
