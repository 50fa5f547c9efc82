#pragma once

// A scene drawn by the real renderer under Mesa on the offscreen window: the device, the
// renderer, the file layer and the scene switcher made, and frames run as the frame loop runs
// them (present, update, draw). Skips or fails (see HEADLESS_GL_UNAVAILABLE) where no GL
// context can be made; `opened_` says whether set-up got through.

#include "graphic/DrawList.h"
#include "graphic/Flitmark/Allocator.h"
#include "graphic/Graphic.h"
#include "graphic/VramAllocator.h"
#include "match/InGameSceneFixture.h"
#include "online/MatchSettings.h"
#include "runtime/FileArchive.h"
#include "runtime/ResDat.h"
#include "support/HeadlessGraphics.h"

#include <gtest/gtest.h>

#include <string>

class RendererSceneFixture : public ::testing::Test, protected SwitchedSceneFixture {
protected:
    void SetUp() override
    {
        headlessSelectOffscreenDriver();
        std::string reason;
        if (!headlessOpenDevice(&reason)) HEADLESS_GL_UNAVAILABLE(reason);
        // The renderer compiles its shaders from the build folder's asset root, before a
        // test moves into its own.
        if (!Graphic::create()) HEADLESS_GL_UNAVAILABLE("no renderer");
        vramInit();
        fileSystemInit();
        resDatSystemInit();
        startSystems();
        opened_ = true;
    }
    void TearDown() override
    {
        if (!opened_) return;
        stopSystems();
        resDatSystemTerm();
        fileSystemTerm();
        Graphic::destroy();
        headlessCloseDevice();
    }

    // One frame as the frame loop runs it: present, update, draw.
    void gameFrame()
    {
        graphic->present(0);
        frame();
        graphic->beginFrame();
        drawListRender();
        drawListClearHeads();
    }

    bool opened_ = false;
};

// The match scene drawn by the real renderer: the game's UI allocator installed as start-up
// installs it (the match's layouts are made with it), every layer emptied before each frame's
// tasks, and the match settings put back after the test.
class MatchRendererSceneFixture : public RendererSceneFixture {
protected:
    void SetUp() override
    {
        previousAllocator_ = Flitmark::setAllocator(&Flitmark::gameMemAllocator());
        RendererSceneFixture::SetUp();
        beforeTasks = [] { drawListClearHeads(); };
    }
    void TearDown() override
    {
        RendererSceneFixture::TearDown();
        matchSettings = MatchSettings{};
        Flitmark::setAllocator(previousAllocator_);
    }

private:
    Flitmark::MemoryAllocator* previousAllocator_ = nullptr;
};
