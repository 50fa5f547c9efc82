// The menu sequence drawn by the real renderer under Mesa: the main menu's panels and its
// help text in the message window, and the single-player select's panels and rule text,
// read back from the frame buffer. The frames are kept in the build folder as
// "menu_main_menu.ppm" and "menu_single_select.ppm" for people to look at.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "graphic/Fade.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "runtime/PlayerTable.h"
#include "support/MenuRendererTest.h"

namespace menu_sequence_read_back_test {
namespace {

class MenuSequenceReadBackTest : public MenuRendererTest {
protected:
    // Pixels of a rectangle dark enough to be the texts' ink on the pale window.
    static int inkPixels(int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const PixelRgb c = pixelRgb(x, y);
                if (c.r < 90 && c.g < 90 && c.b < 120) ++count;
            }
        return count;
    }
    // Run the sequence until its screen takes input (after a decide on the main menu when
    // `decide`), then draw one frame.
    void drawScreen(MenuHarness& h, bool& draw, bool decide, const char* file)
    {
        auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMainMenu);
        h.adopt(seq);
        auto ready = [&] {
            OutgameTask* screen = seq->currentScreen();
            return screen && screen->state == OutgameTask::kStateInput;
        };
        ASSERT_TRUE(h.runUntil(ready, 120));
        if (decide) {
            h.frames(30);
            h.hold(0, OutgameTask::kButtonDecide);
            h.frame();
            h.release(0, OutgameTask::kButtonDecide);
            ASSERT_TRUE(h.runUntil([&] { return seq->topId() == MainMenuSeq::kScreenSingleSelect; }, 120));
            ASSERT_TRUE(h.runUntil(ready, 120));
        }
        h.frames(90);
        draw = true;
        h.frame();
        const std::string shot = std::filesystem::current_path().string() + "/" + file;
        EXPECT_TRUE(headlessWriteScreenshot(shot)) << shot;
    }
};

TEST_F(MenuSequenceReadBackTest, MenuReadBackMainMenuShowsItsPanelsAndHelpText)
{
    if (noRenderer()) return;
    MenuHarness h{5, 25};
    bool draw = false;
    startMenuReadBack(h, draw);
    drawScreen(h, draw, false, "menu_main_menu.ppm");
    // The single-play panel (top left) is blue, the online panel (bottom right) purple.
    const PixelRgb single = pixelRgb(500, 330);
    EXPECT_GT(single.b, single.r + 60);
    const PixelRgb online = pixelRgb(1450, 680);
    EXPECT_GT(online.r, online.g + 25);
    EXPECT_GT(online.b, online.g + 40);
    // The help text of the highlighted panel in the message window.
    EXPECT_GT(inkPixels(300, 900, 1620, 1020), 200);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    systemMessageManagerTask.reset();
}

TEST_F(MenuSequenceReadBackTest, MenuReadBackSingleSelectShowsBothRulesAndTheRuleText)
{
    if (noRenderer()) return;
    MenuHarness h{5, 25};
    bool draw = false;
    startMenuReadBack(h, draw);
    drawScreen(h, draw, true, "menu_single_select.ppm");
    // The classic panel (left) is blue, the Blaze panel (right) red-orange.
    const PixelRgb classic = pixelRgb(330, 300);
    EXPECT_GT(classic.b, classic.r + 60);
    const PixelRgb blaze = pixelRgb(1560, 300);
    EXPECT_GT(blaze.r, blaze.b + 80);
    // The hint window is closed: the space between the panels shows the background.
    const PixelRgb between = pixelRgb(960, 300);
    EXPECT_GT(between.r + between.g + between.b, 3 * 200);
    // The classic rule's text in the message window.
    EXPECT_GT(inkPixels(300, 900, 1620, 1020), 200);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    systemMessageManagerTask.reset();
}

} // namespace
} // namespace menu_sequence_read_back_test
