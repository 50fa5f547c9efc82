#pragma once

// The fixture of the menu read-back tests: the renderer with texture memory and a fresh UI
// draw back end, as start-up makes them. Tests return at once when noRenderer() is true.

#include "graphic/DrawList.h"
#include "graphic/Flitmark/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/VramAllocator.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuHarness.h"

class MenuRendererTest : public HeadlessRendererTest {
protected:
    void SetUp() override
    {
        HeadlessRendererTest::SetUp();
        if (noRenderer()) return;
        vramInit();
        Flitmark::drawInterfaceImpl().resetState();
        Flitmark::drawInterfaceImpl().setDevice(nullptr);
    }
    void TearDown() override
    {
        if (!noRenderer()) {
            graphic->setTexture(nullptr);
            vramTerm();
        }
        HeadlessRendererTest::TearDown();
    }
    // The harness draws its frames while `draw` is set: only the frames that are read back,
    // since the software renderer is slow.
    static void drawWhile(MenuHarness& h, const bool& draw)
    {
        h.afterTasks = [&draw] {
            if (!draw) return;
            graphic->beginFrame();
            drawListRender();
        };
    }
};
