// The multi-player select drawn by the real renderer under Mesa: the style dialog and the
// person-or-computer dialog over the rule panels, read back from the frame buffer. The frames
// are kept in the build folder as "menu_minnade_style.ppm" and "menu_minnade_person_com.ppm"
// for people to look at.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "graphic/Fade.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuResumeState.h"
#include "menu/OutgameTask.h"
#include "runtime/PlayerTable.h"
#include "runtime/UserIdTable.h"
#include "setup/MinnadeSelectTask.h"
#include "setup/ModeSelectDialog.h"
#include "setup/PersonComDialog.h"
#include "support/MenuRendererTest.h"

namespace minnade_select_read_back_test {
namespace {

class MinnadeSelectReadBackTest : public MenuRendererTest {
protected:
    void press(MenuHarness& h, uint32_t bits)
    {
        h.hold(0, bits);
        h.pulse(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }
    void shoot(MenuHarness& h, bool& draw, const char* file)
    {
        draw = true;
        h.frame();
        draw = false;
        const std::string shot = std::filesystem::current_path().string() + "/" + file;
        EXPECT_TRUE(headlessWriteScreenshot(shot)) << shot;
    }
    static bool bluish(const PixelRgb& c) { return c.b > c.r + 40; }
};

TEST_F(MinnadeSelectReadBackTest, MinnadeReadBackShowsBothDialogsOverTheRulePanels)
{
    if (noRenderer()) return;
    MenuHarness h{5, 1};
    bool draw = false;
    drawWhile(h, draw);
    loadSystemFont();
    menuResumeState = MenuResumeState{};
    std::memset(&playerTable, 0, sizeof playerTable);
    fadeLevel = -16.0f;
    auto* seq = new MainMenuSeq(nullptr, MainMenuSeq::kScreenMultiSelect);
    h.adopt(seq);
    auto* screen = dynamic_cast<MinnadeSelectTask*>(seq->currentScreen());
    ASSERT_NE(screen, nullptr);
    const char16_t* names[] = {u"Ann", u"Bo"};
    for (int i = 0; i < 2; ++i) {
        UserInfo info;
        info.userId = 700 + i;
        std::memcpy(info.name, names[i], 2 * (i == 0 ? 3 : 2));
        screen->onUserEvent(kUserEventGotSlot, &info);
    }
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput && screen->openingDone; }, 120));
    press(h, OutgameTask::kButtonDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->styleDialog->state == ModeSelectDialog::kStateActive; }, 120));
    h.frames(20);
    shoot(h, draw, "menu_minnade_style.ppm");
    // The style window (pale) in the middle, the versus panel on its left, over the panels.
    const PixelRgb window = pixelRgb(960, 680);
    EXPECT_GT(window.r + window.g + window.b, 3 * 200);
    EXPECT_TRUE(bluish(pixelRgb(680, 470)));

    press(h, OutgameTask::kButtonDecide);
    ASSERT_TRUE(h.runUntil([&] { return screen->personCom->state == PersonComDialog::kStateActive; }, 120));
    h.frames(20);
    shoot(h, draw, "menu_minnade_person_com.ppm");
    // Selector 0 (players) shows its plate; selector 1 (computers, not chosen in versus) is
    // greyed; the OK button below them.
    const PixelRgb players = pixelRgb(1180, 410);
    const PixelRgb computers = pixelRgb(1180, 540);
    EXPECT_TRUE(bluish(players));
    EXPECT_LT(computers.b - computers.r, players.b - players.r);
    EXPECT_TRUE(h.misses.empty()) << *h.misses.begin();
    systemMessageManagerTask.reset();
}

} // namespace
} // namespace minnade_select_read_back_test
