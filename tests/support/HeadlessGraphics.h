#pragma once

// The headless device's calls (HeadlessDevice.h) and the renderer fixtures the tests
// build on them.
#include "HeadlessDevice.h"

#include "graphic/Graphic.h"
#include "graphic/GraphicShared.h"
#include "graphic/clsBasicShader.h"

#include <gtest/gtest.h>

// Leaves the current test because it has no window or GL context: a failure with the reason
// where the run asks for GL (headlessGlRequired), a skip with the reason elsewhere.
#define HEADLESS_GL_UNAVAILABLE(reason)                                                    \
    do {                                                                                   \
        if (headlessGlRequired())                                                          \
            GTEST_FAIL() << "TUMBALO_REQUIRE_GL=1 and this test has no GL: " << (reason);  \
        else                                                                               \
            GTEST_SKIP() << (reason);                                                      \
    } while (0)

// A test with the game window, its device and the renderer made, target 0 selected and
// cleared, and the basic shader current with the screen projection. Skips or fails (with the
// reason, see HEADLESS_GL_UNAVAILABLE) where no context can be made.
class HeadlessRendererTest : public ::testing::Test {
protected:
    // Whether SetUp left without a renderer (skipped, or failed where GL is required):
    // fixtures built on this one stop their own set-up and tear-down then.
    bool noRenderer() const { return !rendererReady_; }
    bool rendererReady_ = false;
    void SetUp() override
    {
        std::string reason;
        if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
        ASSERT_NE(Graphic::create(), nullptr);
        ASSERT_TRUE(basicShader.isCompiled()) << basicShader.compileReport()
                                              << "(the tests run in the build folder, where the asset root is)";
        ASSERT_TRUE(basicShaderFM.isCompiled()) << basicShaderFM.compileReport();
        graphic->selectTarget(0, true);
        basicShader.setMatrix(graphicShared.projection);
        rendererReady_ = true;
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
    // Whether SetUp left without a renderer (skipped, or failed where GL is required):
    // fixtures built on this one stop their own set-up and tear-down then.
    bool noRenderer() const { return !rendererReady_; }
    bool rendererReady_ = false;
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
        if (!skipReason().empty()) HEADLESS_GL_UNAVAILABLE(skipReason());
        if (!graphic) HEADLESS_GL_UNAVAILABLE("no renderer");
        Graphic::setWaitFrameHook(nullptr);
        graphic->beginFrame();
        graphic->present(2);
        graphic->setColorWriteMask(true, true, true, true);
        graphic->setBlendMode(1);
        graphic->setAlphaTest(false, 0);
        graphic->selectTarget(0, true);
        rendererReady_ = true;
    }
    void TearDown() override
    {
        if (graphic) {
            EXPECT_EQ(headlessGlError(), 0u);
        }
    }
};
