#pragma once

// The fixture of the menu read-back tests: the renderer with texture memory and a fresh UI
// draw back end, as start-up makes them. Tests return at once when noRenderer() is true.

#include "graphic/DrawList.h"
#include "graphic/Fade.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/MessageManager.h"
#include "graphic/VramAllocator.h"
#include "support/HeadlessGraphics.h"
#include "runtime/shell/GameMain.h"
#include "support/MenuHarness.h"
#include "menu/MenuResumeState.h"
#include "runtime/PlayerTable.h"

#include <cstdlib>
#include <cstring>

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
    // A menu read-back from a fresh start: frames drawn while `draw` is set, the system font,
    // no menu to resume, an empty player table whose first-visit notice was already shown, no
    // fade.
    static void startMenuReadBack(MenuHarness& h, const bool& draw)
    {
        drawWhile(h, draw);
        loadSystemFont();
        menuResumeState = MenuResumeState{};
        std::memset(&playerTable, 0, sizeof playerTable);
        playerTable.entries[0].game.noticeBits = 0x100;
        fadeLevel = 0.0f;
    }
    // The system font, as start-up loads it.
    static void loadSystemFont()
    {
        auto* system = new MessageManager(nullptr, 0, 0);
        system->setFont("vost/text/vyn3/vyn3_font_all_text_F0Japanese.narc");
        systemMessageManagerTask.set(system);
    }
    // The colour at a screen position (top row 0) as red, green, blue.
    struct PixelRgb {
        int r, g, b;
    };
    static PixelRgb pixelRgb(int x, int y)
    {
        const uint32_t p = headlessPixelAt(x, y);
        return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
    }
    // Pixels of a rectangle (right and bottom excluded) whose channels each lie within
    // `tolerance` of a colour's.
    static int pixelsNear(int left, int top, int right, int bottom, PixelRgb colour, int tolerance)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const PixelRgb c = pixelRgb(x, y);
                if (std::abs(c.r - colour.r) < tolerance && std::abs(c.g - colour.g) < tolerance &&
                    std::abs(c.b - colour.b) < tolerance)
                    ++count;
            }
        return count;
    }
};
