#pragma once

#include <cstdint>
#include <string>

// Headless graphics for tests: SDL's offscreen video driver on Mesa EGL gives the game's
// window and an OpenGL 3.3 core context without an X server. The environment is set inside
// the test (SDL_VIDEODRIVER=offscreen) before SDL starts its video.

// Select the offscreen driver (call before anything starts SDL's video).
void headlessSelectOffscreenDriver();

// Open the game window and its device; false with the reason when this machine cannot.
bool headlessOpenDevice(std::string* reason);
// Release the device and close the window.
void headlessCloseDevice();

// Draw one rectangle given in screen pixels (origin top-left, y down) as a triangle strip
// through whichever shader is current, into the renderer's current vertex buffer.
// `crops` are the four texture-coordinate floats of every vertex (null: zeros).
void headlessDrawRect(float left, float top, float right, float bottom, float z, uint32_t rgba,
                      uint32_t illumination = 0, const float* crops = nullptr);

// The RGBA bytes of one screen pixel given with the origin at the top-left.
uint32_t headlessPixelAt(int x, int y);

// Write the whole back buffer as a binary PPM picture (top row first), for screenshots kept
// as test artefacts; false when it cannot be written.
bool headlessWriteScreenshot(const std::string& path);

// The driver's first pending error code (0 when none), clearing it.
uint32_t headlessGlError();

// Pack bytes as the helpers above use them: red in the lowest byte.
constexpr uint32_t headlessRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

#include "graphic/Graphic.h"
#include "graphic/GraphicShared.h"
#include "graphic/clsBasicShader.h"

#include <gtest/gtest.h>

// A test with the game window, its device and the renderer made, target 0 selected and
// cleared, and the basic shader current with the screen projection. Skips (with the reason)
// where no context can be made.
class HeadlessRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string reason;
        if (!headlessOpenDevice(&reason)) GTEST_SKIP() << reason;
        ASSERT_NE(Graphic::create(), nullptr);
        ASSERT_TRUE(basicShader.isCompiled()) << basicShader.compileReport()
                                              << "(the tests run in the build folder, where the asset root is)";
        ASSERT_TRUE(basicShaderFM.isCompiled()) << basicShaderFM.compileReport();
        graphic->selectTarget(0, true);
        basicShader.setMatrix(graphicShared.projection);
    }
    void TearDown() override
    {
        // Whatever the test did, the renderer asked the driver for nothing invalid.
        if (graphic) {
            EXPECT_EQ(headlessGlError(), 0u);
        }
        Graphic::setWaitFrameHook(nullptr);
        Graphic::destroy();
        headlessCloseDevice();
    }
};

// The same renderer, made once for a whole test suite (one GL context per test program
// instead of one per test). Each test starts on a fresh frame: target 0 selected and cleared,
// state reset, blend mode 1, the frame's vertex buffer empty.
class SharedRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string reason;
        if (!headlessOpenDevice(&reason)) {
            skipReason() = reason;
            return;
        }
        if (!Graphic::create() || !basicShader.isCompiled()) {
            skipReason() = "the renderer or its shaders could not be made: " + basicShader.compileReport() +
                           "(the tests run in the build folder, where the asset root is)";
        }
    }
    static void TearDownTestSuite()
    {
        Graphic::setWaitFrameHook(nullptr);
        Graphic::destroy();
        headlessCloseDevice();
        skipReason().clear();
    }
    static std::string& skipReason()
    {
        static std::string reason;
        return reason;
    }
    void SetUp() override
    {
        if (!skipReason().empty()) GTEST_SKIP() << skipReason();
        if (!graphic) GTEST_SKIP() << "no renderer";
        Graphic::setWaitFrameHook(nullptr);
        graphic->beginFrame();
        graphic->present(2);
        graphic->setColorWriteMask(true, true, true, true);
        graphic->setBlendMode(1);
        graphic->setAlphaTest(false, 0);
        graphic->selectTarget(0, true);
    }
    void TearDown() override
    {
        if (graphic) {
            EXPECT_EQ(headlessGlError(), 0u);
        }
    }
};
