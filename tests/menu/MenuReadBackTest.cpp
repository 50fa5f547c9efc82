// A menu screen on its own drawn by the real renderer under Mesa: the menu background, the
// button-guide bar with its white box, its caption, the controller panels and the player's
// name in the first panel, read back from the frame buffer. The frame is kept in the build
// folder as "menu_guide_bar.ppm" for people to look at; it is not compared.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graphic/DrawList.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/VramAllocator.h"
#include "menu/ButtonGuide.h"
#include "menu/CommonMenuFMTask.h"
#include "runtime/shell/GameMain.h"
#include "runtime/InputServices.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdTable.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuRendererTest.h"
#include "support/MenuHarness.h"

namespace menu_read_back_test {

namespace {

struct Rgb {
    int r, g, b;
};

Rgb pixel(int x, int y)
{
    const uint32_t p = headlessPixelAt(x, y);
    return {int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)};
}

// Pixels of a rectangle that are nearly white.
int whitePixels(int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = pixel(x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) ++count;
        }
    return count;
}

class MenuReadBackTest : public MenuRendererTest {};

TEST_F(MenuReadBackTest, MenuScreenShowsTheGuideBarAndThePlayerName)
{
    if (noRenderer()) return;
    MenuHarness h;
    bool draw = false;
    drawWhile(h, draw);
    // The system font, as start-up loads it.
    auto* system = new MessageManager(nullptr, 0, 0);
    system->setFont("vost/text/vyn3/vyn3_font_all_text_F0Japanese.narc");
    systemMessageManagerTask.set(system);
    ASSERT_TRUE(inputUserServicesCreate());
    uint64_t user = 0;
    ASSERT_EQ(userIdTable->service()->getPrimaryUser(&user), 0);
    playerTableClear();
    playerTableAdd(user, u"WWWWWW");

    auto* screen = new CommonMenuFMTask(nullptr);
    screen->guideCaption = 1;
    screen->hideControllerPanels = 0;
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 40));
    ASSERT_NE(screen->buttonGuide, nullptr);
    ASSERT_EQ(screen->buttonGuide->ready, 1);
    h.frames(10);
    draw = true;
    h.frame();
    const int plateBefore = whitePixels(45, 1035, 215, 1065);

    screen->buttonGuide->showUserName(screen);
    ASSERT_NE(screen->buttonGuide->userName.text, nullptr);
    h.frames(2);
    const std::string shot = std::filesystem::current_path().string() + "/menu_guide_bar.ppm";
    EXPECT_TRUE(headlessWriteScreenshot(shot)) << shot;

    // The background above the bar: pale and bluish.
    const Rgb sky = pixel(960, 300);
    EXPECT_GT(sky.b, 200);
    EXPECT_GE(sky.b, sky.r);
    // Just above the bar the background goes on (the screen asks for no white box there),
    // and the bar's ink at the bottom edge.
    const Rgb above = pixel(1000, 965), background = pixel(1000, 900);
    EXPECT_NEAR(above.r + above.g + above.b, background.r + background.g + background.b, 40);
    const Rgb bar = pixel(1000, 1075);
    EXPECT_LT(bar.r, 60);
    EXPECT_LT(bar.b, 90);
    // The caption's white letters at the right of the bar.
    EXPECT_GT(whitePixels(1200, 1016, 1900, 1056), 100);
    // The name: white glyphs on the blue plate of the first panel, which had none before.
    EXPECT_EQ(plateBefore, 0);
    EXPECT_GT(whitePixels(45, 1035, 215, 1065), 20);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();

    TaskBase::kill(screen);
    h.frame();
    systemMessageManagerTask.reset();
    playerTableClear();
    inputUserServicesRelease();
}

} // namespace

} // namespace menu_read_back_test
