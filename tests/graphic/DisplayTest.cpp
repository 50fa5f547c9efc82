// The display of a render target and the program-wide clear colour it reaches.
#include "graphic/Display.h"
#include "graphic/GraphicShared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace display_test {

namespace {

// Checks the camera a display works out from its width and height, the values its setters keep,
// and the clear colour. Tests build their own local Display, but setClearColor() writes to
// graphicShared, which outlives it. A colour left by one test is therefore still there when the
// next one begins.
TEST(Display, ScreenDisplayCameraFromTheSharedSineTable)
{
    Display display;
    EXPECT_EQ(display.getX(), 0);
    EXPECT_EQ(display.getY(), 0);
    EXPECT_EQ(display.getWidth(), 1920u);
    EXPECT_EQ(display.getHeight(), 1080u);
    EXPECT_FLOAT_EQ(display.getNear(), 10.0f);
    EXPECT_FLOAT_EQ(display.getFar(), 1000.0f);
    EXPECT_FLOAT_EQ(display.getAspect(), 1920.0f / 1080.0f);
    // 960 * cot 30 degrees as the interpolated table gives it.
    EXPECT_NEAR(display.getDistance(), 1662.77f, 0.01f);
    // The distance comes from half the width and a half-angle of 30 degrees, while the field of
    // view is the vertical one: atan(540 / 1662.77) is about 0.314, doubled 0.628.
    EXPECT_NEAR(display.getFov(), 2.0f * std::atan(540.0f / display.getDistance()), 1e-6f);
    EXPECT_NEAR(display.getFov(), 0.628f, 0.001f);
    EXPECT_EQ(display.getMode(), 1);
    EXPECT_EQ(*display.vectorX(), 0.0f);
    EXPECT_EQ(*display.vectorY(), 0.0f);
    EXPECT_EQ(*display.vectorZ(), 0.0f);
    EXPECT_EQ(display.getCameraXY()[0], 0.0f);
    EXPECT_EQ(display.getCameraXY()[1], 0.0f);
}

TEST(Display, CameraFollowsTheSize)
{
    Display display(1280, 720);
    // 640 * cot 30 degrees is about 1108.51; the tolerance leaves room for the table's
    // interpolation.
    EXPECT_NEAR(display.getDistance(), 640.0f * 1.7320508f, 0.02f);
    EXPECT_FLOAT_EQ(display.getAspect(), 1280.0f / 720.0f);
}

TEST(Display, SettersAndFlag)
{
    Display display;
    display.setX(12);
    display.setY(-4);
    display.setMode(3);
    const float pair[2] = {1.5f, -2.5f};
    display.setCameraXY(pair);
    *display.vectorZ() = 9.0f;
    display.clearFlag();
    EXPECT_EQ(display.getX(), 12);
    EXPECT_EQ(display.getY(), -4);
    EXPECT_EQ(display.getMode(), 3);
    EXPECT_EQ(display.getCameraXY()[0], 1.5f);
    EXPECT_EQ(display.getCameraXY()[1], -2.5f);
    EXPECT_EQ(*display.vectorZ(), 9.0f);
    EXPECT_EQ(display.flag(), 0);
}

TEST(Display, ClearColourIsKeptAsTruncatedBytes)
{
    Display display;
    display.setClearColor(1.0f, 0.5f, 0.999f);
    EXPECT_EQ(graphicShared.clearColor[0], 255);
    // 0.5 * 255 is 127.5 and 0.999 * 255 is 254.745: rounding instead of truncating would give 128
    // and 255.
    EXPECT_EQ(graphicShared.clearColor[1], 127);
    EXPECT_EQ(graphicShared.clearColor[2], 254);
    float r = 0, g = 0, b = 0;
    display.getClearColor(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    // Reading divides the stored byte by 255, so 0.5 comes back as about 0.498.
    EXPECT_FLOAT_EQ(g, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(b, 254.0f / 255.0f);

    // Out-of-range values never crash: NaN gives 0, others are clamped to 0..255.
    display.setClearColor(std::numeric_limits<float>::quiet_NaN(), 1e30f, 2.0f);
    EXPECT_EQ(graphicShared.clearColor[0], 0);
    EXPECT_EQ(graphicShared.clearColor[1], 255);
    EXPECT_EQ(graphicShared.clearColor[2], 255);
    display.setClearColor(-0.5f, 0.0f, 0.0f);
    EXPECT_EQ(graphicShared.clearColor[0], 0);
    // Leaves black in the shared colour for whichever test runs next in this process.
    display.setClearColor(0.0f, 0.0f, 0.0f);
}

} // namespace

} // namespace display_test
