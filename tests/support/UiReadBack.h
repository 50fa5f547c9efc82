#pragma once

// What the read-back tests of UI screens share: the renderer with texture memory and a
// fresh UI draw back end, as start-up makes them, and the colour of a pixel of the frame.

#include "graphic/DrawList.h"
#include "graphic/Flitmark/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/MessageManager.h"
#include "graphic/VramAllocator.h"
#include "runtime/GameMain.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuHarness.h"

struct ReadBackRgb {
    int r, g, b;
};

// The colour at a screen position (top row 0).
inline ReadBackRgb readBackPixel(int x, int y)
{
    const uint32_t p = headlessPixelAt(x, y);
    return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
}

class UiReadBackTest : public HeadlessRendererTest {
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
    // The harness draws its frames after the task pass while `drawing` is set (only the
    // frames that are read back: the software renderer is slow).
    void drawFrames(MenuHarness& h)
    {
        h.afterTasks = [this] {
            if (!drawing) return;
            graphic->beginFrame();
            drawListRender();
        };
    }
    // The system font, as start-up loads it.
    static void loadSystemFont()
    {
        auto* system = new MessageManager(nullptr, 0, 0);
        system->setFont("vost/text/vyn3/vyn3_font_all_text_F0Japanese.narc");
        systemMessageManagerTask.set(system);
    }

    bool drawing = false;
};
