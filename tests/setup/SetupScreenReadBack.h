#pragma once

// The fixture of the set-up screens' read-back tests (character select, pre-game settings): a
// menu harness that draws only the frames read back, the system font and an empty player
// table; a frame kept in the build folder for people to look at (never compared); the
// screen taken down again at the end.

#include "runtime/PlayerTable.h"
#include "support/MenuRendererTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

class SetupScreenReadBackTest : public MenuRendererTest {
protected:
    void TearDown() override
    {
        harness.reset();
        MenuRendererTest::TearDown();
    }
    // The harness in menu state `current` after `previous`, drawing while `drawing` is set,
    // with the system font loaded and the player table emptied.
    MenuHarness& startHarness(int32_t current, int32_t previous)
    {
        harness = std::make_unique<MenuHarness>(current, previous);
        drawWhile(*harness, drawing);
        loadSystemFont();
        std::memset(&playerTable, 0, sizeof playerTable);
        return *harness;
    }
    // Draw one frame and keep it in the build folder as `file`.
    void drawAndKeep(const char* file)
    {
        drawing = true;
        harness->frame();
        const std::string shot = std::filesystem::current_path().string() + "/" + file;
        EXPECT_TRUE(headlessWriteScreenshot(shot)) << shot;
    }
    // No asset lookup missed; the screen goes, and the system text with it.
    void finish(TaskBase* screen)
    {
        EXPECT_TRUE(harness->misses.empty()) << *harness->misses.begin();
        TaskBase::kill(screen);
        harness->frame();
        systemMessageManagerTask.reset();
    }
    // Pixels of a rectangle whose channels each lie within `tolerance` of a colour's.
    int pixelsNear(int left, int top, int right, int bottom, PixelRgb colour) const
    {
        return MenuRendererTest::pixelsNear(left, top, right, bottom, colour, tolerance);
    }

    std::unique_ptr<MenuHarness> harness;
    bool drawing = false;
    int tolerance = 40;
};
