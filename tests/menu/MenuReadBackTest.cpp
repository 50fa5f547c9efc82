// A menu screen on its own drawn by the real renderer under Mesa: the menu background, the
// button-guide bar with its white box, its caption, the controller panels and the player's
// name in the first panel, read back from the frame buffer. The frame is kept in the build
// folder as "menu_guide_bar.ppm" for people to look at; it is not compared.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphic/DrawList.h"
#include "graphic/Flitmark/draw/pc/DrawInterfaceImpl.h"
#include "graphic/Graphic.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/VramAllocator.h"
#include "menu/ButtonGuide.h"
#include "menu/CommonMenuFMTask.h"
#include "runtime/shell/GameMain.h"
#include "runtime/Input.h"
#include "runtime/InputServices.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdTable.h"
#include "support/HeadlessGraphics.h"
#include "support/MenuRendererTest.h"
#include "support/MenuHarness.h"
#include "support/ScreenPng.h"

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

// A guide bar shows the marks of the device the menu player last played with: the pad's
// round buttons (decide on the green A, back on the red B) for a pad, the keyboard's key
// caps for the keyboard, whose X is back; the marks change as the player changes device.
// The two frames are kept as "menu_guide_pad.png" and "menu_guide_keys.png".
TEST_F(MenuReadBackTest, GuideBarNamesTheKeysOfTheDeviceInUse)
{
    if (noRenderer()) return;
    MenuHarness h;
    bool draw = false;
    startMenuReadBack(h, draw);
    const int player = menuInputPlayer;
    auto* screen = new CommonMenuFMTask(nullptr);
    screen->guideCaption = 1;  // decide and back
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 40));
    ASSERT_NE(screen->buttonGuide, nullptr);

    // The marks' centres: the caption row ends at the bar's right, decide's mark 108 pixels
    // left of that end, back's 240, on the bar's middle line.
    const int markY = 1036, decideX = 1772, backX = 1640, half = 12;
    const PixelRgb padGreen{0x3a, 0x9d, 0x5d}, padRed{0xd2, 0x57, 0x4a}, keyCap{0xee, 0xf0, 0xf6};
    struct Case {
        Input::InputDevice device;
        const char* picture;
        bool keys;
    };
    const Case cases[] = {
        {Input::InputDevice::Pad, "menu_guide_pad.png", false},
        {Input::InputDevice::Keys, "menu_guide_keys.png", true},
        {Input::InputDevice::Pad, nullptr, false},  // and back to the pad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys ? "keyboard" : "pad");
        Input::inputPlayerDevices[player] = c.device;
        draw = false;
        h.frames(12);  // past the caption's slide-in
        draw = true;
        h.frame();
        draw = false;
        if (c.picture) {
            int width = 0, height = 0;
            const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
            const std::string shot = std::filesystem::current_path().string() + "/" + c.picture;
            EXPECT_TRUE(screenPngWrite(shot, width, height, pixels)) << shot;
        }
        const int greenAtDecide = pixelsNear(decideX - half, markY - half, decideX + half, markY + half, padGreen, 24);
        const int redAtBack = pixelsNear(backX - half, markY - half, backX + half, markY + half, padRed, 24);
        const int capAtDecide = pixelsNear(decideX - half, markY - half, decideX + half, markY + half, keyCap, 16);
        const int capAtBack = pixelsNear(backX - half, markY - half, backX + half, markY + half, keyCap, 16);
        if (c.keys) {
            EXPECT_GT(capAtDecide, 100);
            EXPECT_GT(capAtBack, 100);
            EXPECT_EQ(greenAtDecide, 0);
            EXPECT_EQ(redAtBack, 0);
        } else {
            EXPECT_GT(greenAtDecide, 100);
            EXPECT_GT(redAtBack, 100);
            // Only the white letters' edges come near the cap's face colour.
            EXPECT_LT(capAtDecide, 30);
            EXPECT_LT(capAtBack, 30);
        }
    }
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    Input::inputPlayerDevices[player] = Input::InputDevice::Keys;
    TaskBase::kill(screen);
    h.frame();
    systemMessageManagerTask.reset();
}

} // namespace

} // namespace menu_read_back_test
