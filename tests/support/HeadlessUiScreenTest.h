#pragma once

// A fixture for screens drawn by the real renderer with the game's generated assets (run from
// the build folder): the headless device, the renderer, what UI scenes need and the task
// system; frame() runs one update and one draw pass as the frame loop does.

#include "HeadlessGraphics.h"
#include "UiDrawEnvironment.h"

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Graphic.h"
#include "runtime/TaskBase.h"

#include <gtest/gtest.h>

#include <string>

class HeadlessUiScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headlessSelectOffscreenDriver();
        std::string reason;
        if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
        if (!Graphic::create()) HEADLESS_GL_UNAVAILABLE("no renderer");
        // The UI library's allocator of the tests before is given back afterwards, so later
        // tests in the same program find the library as they expect.
        previousAllocator_ = Flitmark::getAllocator();
        uiDrawEnvironmentUp();
        taskSystemInit();
        opened_ = true;
    }
    void TearDown() override
    {
        if (!opened_) return;
        taskSystemTerm();
        taskSystemInit();
        uiDrawEnvironmentDown();
        Graphic::destroy();
        headlessCloseDevice();
        // Null is no allocator to install: with none before, none is left behind, or the test
        // allocator stays in place for tests that expect the library to have none.
        if (previousAllocator_) Flitmark::setAllocator(previousAllocator_);
        else Flitmark::clearAllocator();
    }
    void frame()
    {
        graphic->present(0);
        taskManagerUpdate();
        taskDeleteDead();
        graphic->beginFrame();
        drawListRender();
        drawListClearHeads();
    }

    bool opened_ = false;
    Flitmark::MemoryAllocator* previousAllocator_ = nullptr;
};
