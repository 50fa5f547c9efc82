// Clearing, targets, viewports and scissor rectangles on the headless device, checked by
// reading the back buffer back.
#include "support/HeadlessGraphics.h"

#include "graphic/GraphicDevice.h"
#include "platform/GlFunctions.h"
#include "platform/MainWindow.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace graphic_device_test {

namespace {

constexpr uint32_t kRed = headlessRgba(255, 0, 0, 255);
constexpr uint32_t kGreen = headlessRgba(0, 255, 0, 255);
constexpr uint32_t kBlue = headlessRgba(0, 0, 255, 255);

class GraphicDeviceTest : public HeadlessRendererTest {
protected:
    void SetUp() override
    {
        HeadlessRendererTest::SetUp();
        if (noRenderer()) return;
        // Raw colours: the source replaces the target.
        graphic->setBlendMode(6);
    }
    static uint32_t clearColour() { return headlessRgba(51, 102, 153, 255); }
    static void setClearColour() { graphic->getDisplay(0)->setClearColor(0.2f, 0.4f, 0.6f); }
    void TearDown() override
    {
        if (graphic) graphic->getDisplay(0)->setClearColor(0.0f, 0.0f, 0.0f);
        HeadlessRendererTest::TearDown();
    }
};

TEST_F(GraphicDeviceTest, BeginFrameClearsToTheClearColourAndRowsComeBottomUp)
{
    setClearColour();
    graphic->beginFrame();
    EXPECT_TRUE(graphic->isFrameBegun());
    EXPECT_EQ(headlessPixelAt(0, 0), clearColour());
    EXPECT_EQ(headlessPixelAt(1919, 1079), clearColour());

    // The top half of the screen in red.
    headlessDrawRect(0, 0, 1920, 540, 0, kRed);
    std::vector<uint8_t> rows(1920 * 1080 * 4);
    GraphicDevice::readPixels(0, 0, 1920, 1080, rows.data());
    auto pixel = [&](int x, int row) {
        const uint8_t* p = &rows[(size_t(row) * 1920 + x) * 4];
        return headlessRgba(p[0], p[1], p[2], p[3]);
    };
    // The first row read back is the bottom of the screen.
    EXPECT_EQ(pixel(0, 0), clearColour());
    EXPECT_EQ(pixel(960, 539), clearColour());
    EXPECT_EQ(pixel(960, 540), kRed);
    EXPECT_EQ(pixel(1919, 1079), kRed);
}

TEST_F(GraphicDeviceTest, ColourClearIgnoresWriteMasksAndScissor)
{
    graphic->setColorWriteMask(false, false, false, false);
    // An inset that leaves only a small rectangle (920,480)-(1000,600) for drawing.
    graphic->setScissorInset(500, 300, 500, 300);
    setClearColour();
    graphic->clear(1);
    for (auto [x, y] : {std::pair{0, 0}, {1919, 0}, {0, 1079}, {1919, 1079}, {960, 540}})
        EXPECT_EQ(headlessPixelAt(x, y), clearColour()) << x << "," << y;

    // The masks are back in force after the clear: drawing writes nothing.
    headlessDrawRect(0, 0, 1920, 1080, 0, kRed);
    EXPECT_EQ(headlessPixelAt(960, 540), clearColour());
    EXPECT_EQ(GraphicDevice::appliedBlend().writeMask, 0);
}

TEST_F(GraphicDeviceTest, DepthClearIgnoresTheDepthWriteMask)
{
    // Depth 0.2 everywhere (z = -600 maps to 0.2).
    graphic->setDepthTest(true, true, 1);
    headlessDrawRect(0, 0, 1920, 1080, -600, kRed);
    graphic->setDepthWrite(false);
    graphic->clear(2);

    // Depth 0.5 passes "less" only where the clear reached the depth buffer.
    graphic->setDepthTest(true, false, 4);
    headlessDrawRect(0, 0, 1920, 1080, 0, kGreen);
    EXPECT_EQ(headlessPixelAt(10, 10), kGreen);
    EXPECT_EQ(headlessPixelAt(1900, 1070), kGreen);
}

TEST_F(GraphicDeviceTest, StencilClearIgnoresTheStencilWriteMask)
{
    // The renderer keeps the stencil test off; switch it on at the device to see the buffer.
    DepthStencilDesc desc = depthStencilDescInitial();
    desc.stencilEnable = true;
    desc.stencilReadMask = 0xFF;
    desc.stencilWriteMask = 0xFF;
    desc.front = desc.back = {StencilOp::Keep, StencilOp::Keep, StencilOp::Replace, Comparison::Always};
    GraphicDevice::applyDepthStencil(desc, 1);
    headlessDrawRect(0, 0, 1920, 1080, 0, kRed);

    desc.stencilWriteMask = 0;
    GraphicDevice::applyDepthStencil(desc, 1);
    graphic->clear(4);

    desc.front = desc.back = {StencilOp::Keep, StencilOp::Keep, StencilOp::Keep, Comparison::Equal};
    GraphicDevice::applyDepthStencil(desc, 0);
    headlessDrawRect(0, 0, 1920, 1080, 0, kBlue);
    EXPECT_EQ(headlessPixelAt(960, 540), kBlue);
    EXPECT_EQ(GraphicDevice::appliedDepthStencil().stencilWriteMask, 0);
}

TEST_F(GraphicDeviceTest, ADisplayOfItsOwnGetsItsViewportAndScissor)
{
    Display own(1920, 1080);
    own.setX(100);
    own.setY(50);
    // A display that is smaller than the screen: the whole screen maps onto it.
    Display small(200, 100);
    small.setX(100);
    small.setY(50);
    graphic->selectDisplay(&small);
    EXPECT_EQ(graphic->getTargetIndex(), 2);
    EXPECT_EQ(graphic->getCurrentDisplay(), &small);

    headlessDrawRect(0, 0, 1920, 1080, 0, kRed);
    EXPECT_EQ(headlessPixelAt(100, 50), kRed);
    EXPECT_EQ(headlessPixelAt(299, 149), kRed);
    EXPECT_NE(headlessPixelAt(99, 50), kRed);
    EXPECT_NE(headlessPixelAt(100, 49), kRed);
    EXPECT_NE(headlessPixelAt(300, 149), kRed);
    EXPECT_NE(headlessPixelAt(299, 150), kRed);

    // A display of screen size placed off the origin: the scissor cuts what lies outside.
    graphic->selectDisplay(&own);
    headlessDrawRect(0, 0, 1920, 1080, 0, kGreen);
    EXPECT_EQ(headlessPixelAt(100, 50), kGreen);
    EXPECT_EQ(headlessPixelAt(1919, 1079), kGreen);
    EXPECT_NE(headlessPixelAt(99, 1000), kGreen);
    EXPECT_NE(headlessPixelAt(1000, 49), kGreen);
}

TEST_F(GraphicDeviceTest, ScissorInsetFollowsItsFormula)
{
    // left = 1920 - 500 - 500 = 920, top = 1080 - 300 - 300 = 480, right 1000, bottom 600.
    graphic->setScissorInset(500, 300, 500, 300);
    headlessDrawRect(0, 0, 1920, 1080, 0, kRed);
    EXPECT_EQ(headlessPixelAt(920, 480), kRed);
    EXPECT_EQ(headlessPixelAt(999, 599), kRed);
    EXPECT_NE(headlessPixelAt(919, 480), kRed);
    EXPECT_NE(headlessPixelAt(1000, 599), kRed);
    EXPECT_NE(headlessPixelAt(920, 479), kRed);
    EXPECT_NE(headlessPixelAt(920, 600), kRed);

    // Zero insets give an inverted rectangle, which lets nothing through.
    graphic->setScissorInset(0, 0, 0, 0);
    headlessDrawRect(0, 0, 1920, 1080, 0, kGreen);
    EXPECT_EQ(headlessPixelAt(960, 540), kRed);
    EXPECT_NE(headlessPixelAt(10, 10), kGreen);

    graphic->setScissorFull();
    headlessDrawRect(0, 0, 1920, 1080, 0, kGreen);
    EXPECT_EQ(headlessPixelAt(10, 10), kGreen);
    EXPECT_EQ(headlessPixelAt(1919, 1079), kGreen);
}

// Kept pixels come back exactly where they were, alpha included, whatever display, scissor
// and blending are bound; and those stay bound for the draws that follow.
TEST_F(GraphicDeviceTest, ACopyBackIsExactAndLeavesTheBoundStateAsItWas)
{
    // A pattern of four colours, one of them half transparent, kept from 40,30 to 140,110.
    constexpr uint32_t kHalfBlue = headlessRgba(0, 0, 255, 128);
    const uint32_t quadrants[4] = {kRed, kGreen, kHalfBlue, headlessRgba(10, 20, 30, 255)};
    for (int q = 0; q < 4; ++q)
        headlessDrawRect(40.0f + 50 * (q % 2), 30.0f + 40 * (q / 2), 90.0f + 50 * (q % 2), 70.0f + 40 * (q / 2), 0,
                         quadrants[q]);
    GraphicDevice::Texture kept;
    ASSERT_TRUE(GraphicDevice::createCopyTexture(1920, 1080, &kept));
    ASSERT_TRUE(GraphicDevice::copyTargetToTexture(kept, 40, 30, 140, 110));
    constexpr uint32_t kGrey = headlessRgba(100, 100, 100, 255);
    headlessDrawRect(0, 0, 1920, 1080, 0, kGrey);

    // A display from 100,50 to 300,150 (its viewport and scissor) and blending.
    Display small(200, 100);
    small.setX(100);
    small.setY(50);
    graphic->selectDisplay(&small);
    graphic->setBlendMode(1);
    ASSERT_TRUE(GraphicDevice::copyTextureToTarget(kept, 40, 30, 140, 110));
    for (int q = 0; q < 4; ++q) {
        const int x = 40 + 50 * (q % 2), y = 30 + 40 * (q / 2);
        EXPECT_EQ(headlessPixelAt(x, y), quadrants[q]) << "quadrant " << q;
        EXPECT_EQ(headlessPixelAt(x + 49, y + 39), quadrants[q]) << "quadrant " << q;
    }
    EXPECT_EQ(headlessPixelAt(39, 30), kGrey);
    EXPECT_EQ(headlessPixelAt(140, 109), kGrey);
    EXPECT_EQ(headlessPixelAt(40, 110), kGrey);

    // The screen maps onto the display again and is blended there, nowhere else.
    headlessDrawRect(0, 0, 1920, 1080, 0, headlessRgba(255, 0, 0, 128));
    EXPECT_EQ(headlessPixelAt(200, 20), kGrey);
    EXPECT_EQ(headlessPixelAt(350, 100), kGrey);
    const uint32_t blended = headlessPixelAt(200, 100);
    EXPECT_NE(blended, kGrey);
    EXPECT_NE(blended & 0xFFFFFFu, 0x0000FFu) << "drawn over, not blended";
    EXPECT_EQ(headlessPixelAt(60, 40), kRed) << "outside the display";
    GraphicDevice::releaseTexture(&kept);
    graphic->selectTarget(0, true);
    graphic->setBlendMode(6);
}

// A screen smaller than the frame: the window fits the screen, the game still draws the
// whole 1920x1080 frame, and presenting scales all of it into the window.
class SmallScreenTest : public HeadlessRendererTest {
protected:
    void SetUp() override
    {
        mainWindowDesktopForTest(1280, 720);
        HeadlessRendererTest::SetUp();
    }
    void TearDown() override
    {
        HeadlessRendererTest::TearDown();
        mainWindowDesktopForTest(0, 0);
    }
    // A pixel of the window itself (x right, y down), read after the frame was presented.
    static uint32_t windowPixelAt(int x, int y, int windowHeight)
    {
        gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        GLint doubleBuffered = GL_FALSE;
        gl::glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
        gl::glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
        uint8_t rgba[4] = {};
        gl::glReadPixels(x, windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        GraphicDevice::bindBackBuffer();
        return headlessRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
};

TEST_F(SmallScreenTest, TheWholeFrameIsScaledIntoAWindowThatFitsTheScreen)
{
    if (noRenderer()) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    uint32_t frameWidth = 0, frameHeight = 0;
    GraphicDevice::backBufferSize(&frameWidth, &frameHeight);
    EXPECT_EQ(frameWidth, 1920u) << "the game keeps drawing the whole frame";
    EXPECT_EQ(frameHeight, 1080u);

    graphic->setBlendMode(6);
    graphic->getDisplay(0)->setClearColor(0.2f, 0.4f, 0.6f);
    graphic->beginFrame();
    // The frame's right edge in red, its bottom edge in blue: the parts a cut window lost.
    headlessDrawRect(1860, 0, 1920, 1000, 0, kRed);
    headlessDrawRect(0, 1020, 1800, 1080, 0, kBlue);
    EXPECT_EQ(headlessPixelAt(1900, 500), kRed) << "the frame itself is whole";
    GraphicDevice::present();
    graphic->getDisplay(0)->setClearColor(0.0f, 0.0f, 0.0f);

    SDL_GL_GetDrawableSize(mainWindow, &width, &height);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    // Scaled by 2/3: the red strip covers x 1240-1280 above y 666, the blue one y 680-720
    // left of x 1200; well inside each so the scaling's filter does not blur the answer.
    EXPECT_EQ(windowPixelAt(1270, 300, height), kRed);
    EXPECT_EQ(windowPixelAt(600, 710, height), kBlue);
    EXPECT_EQ(windowPixelAt(640, 360, height), headlessRgba(51, 102, 153, 255));
    EXPECT_EQ(windowPixelAt(1270, 700, height), headlessRgba(51, 102, 153, 255));
}

} // namespace

} // namespace graphic_device_test
