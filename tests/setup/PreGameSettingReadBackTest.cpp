// The pre-game settings screen drawn by the real renderer under Mesa: the rule board with
// its items, the button row and the player panels, read back from the frame buffer. The
// frames are kept in the build folder as "pregame_2p.ppm" and "pregame_8p.ppm" for people to
// look at; they are not compared.

#include <gtest/gtest.h>

#include <cstdlib>

#include "graphic/MessageManager.h"
#include "match/MatchSetup.h"
#include "runtime/PlayerTable.h"
#include "rules/RuleOptions.h"
#include "runtime/SceneId.h"
#include "setup/PreGameSettingTask.h"
#include "setup/SetupScreenReadBack.h"

namespace pre_game_setting_read_back_test {

namespace {

class PreGameReadBackTest : public SetupScreenReadBackTest {
protected:
    PreGameReadBackTest() { tolerance = 30; }
};

TEST_F(PreGameReadBackTest, PreGameTwoPlayerScreenShowsBoardButtonsAndPanels)
{
    if (noRenderer()) return;
    MenuHarness& h = startHarness(8, 7);
    resetRuleOptions(classicRuleOptions);
    matchSetupLocal(1, 2, 0);
    matchSettings.entries[0].character = 0;
    matchSettings.entries[1].character = 6;

    auto* screen = new PreGameSettingTask(nullptr);
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == PreGameSettingTask::kInput; }, 80));
    h.frames(30);
    drawAndKeep("pregame_2p.ppm");
    // The pale rule board above the middle, the blue button row below it.
    EXPECT_GT(pixelsNear(500, 200, 1420, 600, PixelRgb{0xdf, 0xe6, 0xf5}), 100000);
    EXPECT_GT(pixelsNear(200, 680, 1720, 740, PixelRgb{0x2f, 0x5f, 0x9e}), 20000);
    // Both players' panels near the bottom.
    EXPECT_GT(pixelsNear(260, 720, 700, 880, PixelRgb{0xee, 0xf1, 0xf8}), 10000);
    EXPECT_GT(pixelsNear(1220, 720, 1660, 880, PixelRgb{0xee, 0xf1, 0xf8}), 10000);
    // The stage reaches the bottom edge under the bar's band: no white strip below the panels.
    EXPECT_LT(pixelsNear(0, 1000, 1500, 1080, PixelRgb{0xff, 0xff, 0xff}), 1500 * 80 / 100);
    finish(screen);
}

} // namespace

namespace {

TEST_F(PreGameReadBackTest, PreGameEightPlayerRosterShowsEveryPanel)
{
    if (noRenderer()) return;
    MenuHarness& h = startHarness(8, 7);
    std::memset(&matchRoster, 0, sizeof matchRoster);
    matchSettings.sceneKind = SceneKind::Roster;
    matchSettings.rule = 0;
    matchRoster.entrantCount = 8;
    matchRoster.computerCount = 6;
    rosterFillNames();
    rosterSetDefaultCharacters();

    auto* screen = new PreGameSettingTask(nullptr);
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == PreGameSettingTask::kInput; }, 80));
    h.frames(30);
    drawAndKeep("pregame_8p.ppm");
    // Two rows of four panels at the bottom.
    const PixelRgb plate{0xee, 0xf1, 0xf8};
    EXPECT_GT(pixelsNear(50, 700, 1870, 820, plate), 20000);
    EXPECT_GT(pixelsNear(50, 860, 1870, 980, plate), 20000);
    finish(screen);
}

} // namespace

namespace {

TEST_F(PreGameReadBackTest, PreGameHandicapAndDecorationPagesShowBalloonsAndChoices)
{
    if (noRenderer()) return;
    MenuHarness& h = startHarness(8, 7);
    resetRuleOptions(classicRuleOptions);
    matchSetupLocal(1, 2, 1);
    matchSettings.entries[0].character = 2;
    matchSettings.entries[1].character = 9;

    auto* screen = new PreGameSettingTask(nullptr);
    h.adopt(screen);
    ASSERT_TRUE(h.runUntil([&] { return screen->state == PreGameSettingTask::kInput; }, 80));
    auto press = [&](uint32_t bits) {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    };
    h.pulse(0, 0x10);
    h.frame();
    press(0x1);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kHandicapPage && screen->state == PreGameSettingTask::kInput; }, 120));
    press(0x1);  // player 0 confirmed at level 0: its OK mark shows, the computer's balloon comes up
    h.frames(30);
    drawAndKeep("pregame_handicap.ppm");
    drawing = false;
    // The computer's white balloon above the right panel, the green OK mark on the left one.
    EXPECT_GT(pixelsNear(1340, 540, 1540, 680, PixelRgb{0xff, 0xff, 0xff}), 5000);
    EXPECT_GT(pixelsNear(400, 680, 760, 800, PixelRgb{0x3a, 0xa6, 0x55}), 500);

    press(0x1);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kMainPage && screen->state == PreGameSettingTask::kInput; }, 120));
    for (int n = 0; n < 3; ++n) {
        h.pulse(0, 0x10);
        h.frame();
    }
    ASSERT_EQ(screen->cursor, 4);
    press(0x1);
    ASSERT_TRUE(h.runUntil([&] { return screen->page == PreGameSettingTask::kDecorationPage && screen->state == PreGameSettingTask::kInput; }, 120));
    h.pulse(0, 0x80);  // onto the stage item: its picture shows
    h.frame();
    h.frames(20);
    drawAndKeep("pregame_decoration.ppm");
    // Four item rows on the pale board, and the return button below them.
    EXPECT_GT(pixelsNear(500, 200, 1420, 560, PixelRgb{0xee, 0xf1, 0xf8}), 80000);
    finish(screen);
}

} // namespace

} // namespace pre_game_setting_read_back_test
