// The loading frame drawn by the real renderer under Mesa: the information banner, the save
// icon and the system display over the loading screen, each found by its colour where its
// layout puts it. The frame is kept in the build folder as "cabinet_loading_frame.ppm".
#include "support/MenuHarness.h"
#include "support/MenuRendererTest.h"

#include "cabinet/CabinetStartup.h"
#include "cabinet/LifeTimerDisp.h"
#include "cabinet/TrickDisp.h"
#include "cabinet/Vyn3SystemDialog.h"
#include "graphic/MessageManager.h"
#include "online/ArcadePlayState.h"
#include "runtime/shell/GameMain.h"
#include "graphic/SaveIcon.h"
#include "runtime/shell/SubThreadMainLoop.h"

#include <cstdlib>

namespace overlay_read_back_test {
namespace {

class LoadingFrameReadBackTest : public MenuRendererTest {
protected:
    // The screen pixel is within a little of the colour.
    static bool near(int x, int y, int r, int g, int b)
    {
        const PixelRgb p = pixelRgb(x, y);
        return std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40 && std::abs(p.b - b) < 40;
    }
};

TEST_F(LoadingFrameReadBackTest, LoadingFrameDrawsTheBannerTheSaveIconAndTheSystemDisplay)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::MainMenu, SceneId::Title);
    vyn3SystemDispCreate();
    auto* box = new MessageManager(nullptr, 0, 0);
    auto* banner = new TrickDisp(box);
    trickDispTask.set(banner);
    banner->show();
    ASSERT_TRUE(h.runUntil([&] { return banner->state() == TrickDisp::kShowing; }, 60));
    auto* icon = new SaveIcon;
    saveIconTask.set(icon);
    saveIconSetShown(true);
    h.frame();

    graphic->beginFrame();
    SubThreadMainLoop::loadingFrameDraw();
    // The network icon (offline: red) at the top right, the banner's dark plate across the
    // top, the save icon's orange disc at the bottom middle.
    EXPECT_TRUE(near(1845, 30, 0xd8, 0x3a, 0x3a));
    EXPECT_TRUE(near(960, 80, 0x2b, 0x2d, 0x42));
    EXPECT_TRUE(near(864 - 15, 1010, 0xf0, 0xa0, 0x20));
    headlessWriteScreenshot("cabinet_loading_frame.ppm");
    saveIconSetShown(false);
    saveIconTask.reset();
    trickDispTask.reset();
    systemDispTasks[0].reset();
    systemDispTasks[1].reset();
    systemDispTasks[2].reset();
}

} // namespace
} // namespace overlay_read_back_test

namespace overlay_read_back_test {
namespace {

// The match's overlays drawn through the draw list: lives, timer and gauge of the
// life-and-timer display, and the continue question with its balloon. The frame is kept as
// "cabinet_match_overlays.ppm".
TEST_F(LoadingFrameReadBackTest, MatchOverlaysDrawLivesTimerGaugeAndTheQuestion)
{
    if (noRenderer()) return;
    MenuHarness h(SceneId::Match2P, SceneId::CharacterSelect);
    bool draw = false;
    drawWhile(h, draw);
    ArcadePlayState play;
    play.lives = 2;
    play.playTimer = 754 * 60.0f;  // 12:34
    auto* lives = new vyn3GameDisp::LifeTimerDisp(false, &play);
    lives->enableTimer();
    lives->showTimer();
    lives->enableTermination();
    lives->showLife();
    lives->openTermination();
    auto* owner = new TaskBase(1, nullptr);
    auto* question = new vyn3SystemDlg::Vyn3SystemDialog(owner, 2, "vost/text/vyn3/vyn3_dialog_F0Japanese.narc",
                                                         "vost/text/vyn3/vyn3_dialogJapanese.mtx");
    question->setDrawLayers(11, 10, 9);
    question->open(0, 1, 2);
    question->start();
    question->openBalloon();
    ASSERT_TRUE(h.runUntil([&] { return question->getState() == vyn3SystemDlg::Vyn3SystemDialog::kWaiting; }, 120));
    h.frames(30);
    draw = true;
    h.frame();
    EXPECT_EQ(lives->shownMinutes(), 12);
    EXPECT_EQ(lives->shownSeconds(), 34);
    // Two red hearts of three at the top left; the question's window in the middle.
    EXPECT_TRUE(near(180 - 70, 70, 0xd8, 0x3a, 0x3a));
    EXPECT_TRUE(near(180, 70, 0xd8, 0x3a, 0x3a));
    EXPECT_FALSE(near(180 + 70, 70, 0xd8, 0x3a, 0x3a));
    EXPECT_TRUE(near(960, 540 + 150, 0xee, 0xf1, 0xf8) || near(960 - 400, 540, 0xee, 0xf1, 0xf8));
    // The question opens on its second button, which wears the warm ring around its plate
    // (the plates stand 190 either side of the middle, 130 below it; the ring reaches 150 to
    // 162 right of a plate's middle, 8% more on the chosen, larger button); the first button
    // wears none.
    EXPECT_TRUE(near(960 + 190 + 160, 540 + 130, 0xf0, 0xa0, 0x20));
    EXPECT_FALSE(near(960 - 190 + 160, 540 + 130, 0xf0, 0xa0, 0x20));
    headlessWriteScreenshot("cabinet_match_overlays.ppm");
}

} // namespace
} // namespace overlay_read_back_test
