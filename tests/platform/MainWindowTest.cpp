// The game window and its graphics device, made headless on SDL's offscreen driver.
#include "support/HeadlessGraphics.h"

#include "platform/GlFunctions.h"
#include "platform/MainWindow.h"
#include "platform/MessagePump.h"
#include "platform/ProcessEntry.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace main_window_test {

namespace {

// A desktop size and the window rectangle expected for it, in pixels.
struct PlacementCase {
    int desktopWidth, desktopHeight;
    int x, y, width, height;
};

// GoogleTest finds this overload by its parameter type and uses it to name a case in its output,
// in place of the raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.desktopWidth << "x" << c.desktopHeight; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, FitsTheFrameIntoTheDesktopAndCentresIt)
{
    const PlacementCase& c = GetParam();
    const MainWindowPlacement place = mainWindowPlacement(c.desktopWidth, c.desktopHeight);
    EXPECT_EQ(place.x, c.x);
    EXPECT_EQ(place.y, c.y);
    EXPECT_EQ(place.width, c.width);
    EXPECT_EQ(place.height, c.height);
}

// The frame keeps 16:9, is never enlarged beyond 1920x1080, and all divisions round down. For
// 1366x768 the height gives a width of 1365.33, so 1365, and the one spare pixel halves to x = 0.
// For 1280x1024 the width gives a height of 720, so y = (1024 - 720) / 2 = 152.
INSTANTIATE_TEST_SUITE_P(Desktops, Placement,
                         ::testing::Values(PlacementCase{1920, 1080, 0, 0, 1920, 1080},      // covers the desktop exactly
                                           PlacementCase{2560, 1440, 320, 180, 1920, 1080},  // centred on a larger one
                                           PlacementCase{1921, 1081, 0, 0, 1920, 1080},      // odd remainders drop
                                           PlacementCase{1280, 720, 0, 0, 1280, 720},        // smaller: scaled to fit
                                           PlacementCase{1366, 768, 0, 0, 1365, 768},        // height sets the scale
                                           PlacementCase{1280, 1024, 0, 152, 1280, 720},     // width sets it, centred
                                           PlacementCase{1919, 1079, 0, 0, 1918, 1079},      // a pixel short
                                           PlacementCase{3000, 900, 700, 0, 1600, 900}));    // wide, but short

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!headlessOpenDevice(&reason_)) HEADLESS_GL_UNAVAILABLE(reason_);
    }
    void TearDown() override
    {
        // The switch outlives a test. Clearing it here also covers a test that a failed ASSERT
        // ended early, and GoogleTest runs TearDown even when SetUp failed or skipped.
        graphicsDeviceFailHardwareForTest(false);
        headlessCloseDevice();
    }
    std::string reason_;
};

TEST_F(MainWindowTest, WindowIsABorderlessGameWindowWithoutCursor)
{
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(mainWindow), "Tumbalo");
    int width = 0, height = 0;
    SDL_GetWindowSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // The drawable size can differ from the window size on scaled displays; here both must be the
    // full frame, one pixel to one.
    SDL_GL_GetDrawableSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    const Uint32 flags = SDL_GetWindowFlags(mainWindow);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    // Hidden until the game is about to start.
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    // SDL_QUERY reads the cursor state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_STREQ(getenv("SDL_VIDEO_X11_WMCLASS"), "NubiE");
    EXPECT_TRUE(mainWindowHasIcon()) << "the window carries the game's icon";

    mainWindowShow();
    // The flags are read again, since `flags` still holds the state from before the window was
    // shown.
    EXPECT_TRUE(SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_SHOWN);
}

// The icon resource is a round picture on a clear ground: its corners are transparent, its
// middle is opaque; the game has no other icon resource.
TEST(WindowIcon, TheIconResourceIsAPictureOfTheGameOnAClearGround)
{
    const std::vector<uint32_t> icon = windowIconPixels(kWindowIconResource);
    ASSERT_EQ(icon.size(), size_t(kWindowIconSize) * kWindowIconSize);
    // Pixels are stored row by row with alpha in the top byte, so the shift leaves a value from 0
    // to 255.
    const auto alpha = [&](int x, int y) { return icon[size_t(y) * kWindowIconSize + x] >> 24; };
    const int last = kWindowIconSize - 1;
    for (const auto& corner : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}})
        EXPECT_EQ(alpha(corner.first, corner.second), 0u) << corner.first << "," << corner.second;
    EXPECT_EQ(alpha(kWindowIconSize / 2, kWindowIconSize / 2), 255u);
    // An id with no icon behind it gives an empty list, not a blank picture.
    EXPECT_TRUE(windowIconPixels(1).empty());
    EXPECT_TRUE(windowIconPixels(30002).empty());
}

TEST_F(MainWindowTest, DeviceIsACoreContextWithAlphaDepthAndStencil)
{
    ASSERT_NE(d3dDevice, nullptr);
    // Device and context are one and the same pointer, and the swap chain is the window itself, so
    // none of them is a separate object to release.
    EXPECT_EQ(d3dContext, d3dDevice);
    EXPECT_EQ(swapChain, mainWindow);
    EXPECT_EQ(d3dDriverType, kDriverTypeHardware);
    EXPECT_GE(d3dFeatureLevel, kFeatureLevel10_0);

    GLint major = 0, minor = 0, profile = 0;
    gl::glGetIntegerv(GL_MAJOR_VERSION, &major);
    gl::glGetIntegerv(GL_MINOR_VERSION, &minor);
    gl::glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // At least 3.3: any 4.x passes by its major number, while 3.2 fails both halves.
    EXPECT_TRUE(major > 3 || (major == 3 && minor >= 3)) << major << "." << minor;
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

    // (Double buffering is asked for too; the offscreen driver's surface has one buffer.)
    int alpha = 0, depth = 0, stencil = 0;
    // With a context current, SDL reports what it really got here, not what was asked for.
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    EXPECT_EQ(alpha, 8);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
    // The game paces itself: no vertical sync.
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
}

TEST_F(MainWindowTest, ReleaseClearsTheDeviceAndASecondCreateWorks)
{
    // Only the device goes; the window stays, which is why the second create below can succeed.
    graphicsDeviceRelease();
    EXPECT_EQ(d3dDevice, nullptr);
    EXPECT_EQ(d3dContext, nullptr);
    EXPECT_EQ(swapChain, nullptr);
    EXPECT_EQ(d3dDriverType, kDriverTypeNone);
    EXPECT_EQ(d3dFeatureLevel, 0u);
    // The GL entry points are pointers that live as long as the device, so no gl:: call may be
    // made between a release and the next create.
    EXPECT_EQ(gl::glClear, nullptr);

    ASSERT_TRUE(graphicsDeviceCreate());
    EXPECT_NE(d3dDevice, nullptr);
    EXPECT_NE(gl::glClear, nullptr);
}

TEST_F(MainWindowTest, FailedHardwareFallsBackToTheReferenceDevice)
{
    // The value is copied, because later changes to the environment can invalidate the pointer
    // from getenv. The flag keeps "not set" apart from "set to an empty string".
    const char* before = getenv("LIBGL_ALWAYS_SOFTWARE");
    const std::string previous = before ? before : "";
    const bool hadPrevious = before != nullptr;

    graphicsDeviceRelease();
    // The next create must take the hardware path as failed, even on a machine where it would
    // work.
    graphicsDeviceFailHardwareForTest(true);
    ASSERT_TRUE(graphicsDeviceCreate());
    EXPECT_EQ(d3dDriverType, kDriverTypeReference);
    EXPECT_NE(d3dDevice, nullptr);
    // Mesa reads this variable and then renders in software, which serves as the reference device.
    EXPECT_STREQ(getenv("LIBGL_ALWAYS_SOFTWARE"), "1");
    // The window made for the reference device is the game window again.
    ASSERT_NE(mainWindow, nullptr);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(mainWindow, &width, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_STREQ(SDL_GetWindowTitle(mainWindow), "Tumbalo");

    // Closing the window puts the driver switch back as it was.
    headlessCloseDevice();
    // The window was closed just above to check this, and TearDown closes it again, so closing
    // twice must work.
    const char* after = getenv("LIBGL_ALWAYS_SOFTWARE");
    EXPECT_EQ(after != nullptr, hadPrevious);
    if (after && hadPrevious) {
        EXPECT_EQ(previous, after);
    }
}

TEST(MainWindowNoWindow, DeviceNeedsAWindow)
{
    // This test has no fixture and depends on earlier ones having closed their window.
    ASSERT_EQ(mainWindow, nullptr);
    EXPECT_FALSE(graphicsDeviceCreate());
    EXPECT_EQ(d3dDevice, nullptr);
    EXPECT_EQ(d3dDriverType, kDriverTypeNone);
}

// What the fake game saw while it ran.
struct GameRun {
    int calls = 0;
    bool hadDevice = false;
    bool windowShown = false;
};
// Global because fakeGameMain has no parameter or result through which to report. Each test that
// uses it resets it first.
GameRun gameRun;

void fakeGameMain()
{
    ++gameRun.calls;
    // Noted while the game runs: by the time processEntry returns, the window and device are gone.
    gameRun.hadDevice = d3dDevice != nullptr && gl::glClear != nullptr;
    gameRun.windowShown = mainWindow && (SDL_GetWindowFlags(mainWindow) & SDL_WINDOW_SHOWN);
}

TEST(ProcessEntry, RunsTheGameOnAShownWindowAndCleansUp)
{
    headlessSelectOffscreenDriver();
    gameRun = GameRun{};
    // The result is 0 whether or not the game ran, so only the call count tells the two apart.
    EXPECT_EQ(processEntry(fakeGameMain), 0);
    if (gameRun.calls == 0) HEADLESS_GL_UNAVAILABLE("no OpenGL 3.3 core context on the offscreen driver here");
    EXPECT_EQ(gameRun.calls, 1);
    EXPECT_TRUE(gameRun.hadDevice);
    EXPECT_TRUE(gameRun.windowShown);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(d3dDevice, nullptr);
    // The window is not all that must go: SDL's video subsystem has to be shut down as well.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(ProcessEntry, WithoutADeviceTheGameDoesNotStart)
{
    // Makes SDL's video start-up fail, so not even a window exists. The variable stays set, and
    // the next test selects its own driver first.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    gameRun = GameRun{};
    EXPECT_EQ(processEntry(fakeGameMain), 0);
    EXPECT_EQ(gameRun.calls, 0);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(d3dDevice, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(ProcessEntry, WithoutAnyContextTheGameDoesNotStart)
{
    // A window, but every device attempt fails: neither hardware nor reference.
    headlessSelectOffscreenDriver();
    // Mesa then reports OpenGL 2.1 and GLSL 1.20, too old for the 3.3 core context that both
    // device attempts need.
    setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "120", 1);
    gameRun = GameRun{};
    EXPECT_EQ(processEntry(fakeGameMain), 0);
    // Removed right after the run, before the checks, so that contexts made later see the real
    // version again.
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    unsetenv("MESA_GLSL_VERSION_OVERRIDE");
    EXPECT_EQ(gameRun.calls, 0);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(d3dDevice, nullptr);
}

} // namespace

} // namespace main_window_test
