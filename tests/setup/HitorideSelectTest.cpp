// The single-player select inside the menu sequence, frame by frame: the opening and its
// countdown, panel moves, the rule hints, decisions by button and by the countdown, the
// single play written for each rule, the card player's records copied with their caps, and
// the resume on the remembered panel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cabinet/ArcadePlayState.h"
#include "graphic/Fade.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "match/InGameScene.h"
#include "match/MatchSettings.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuCountdown.h"
#include "menu/MenuResumeState.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "setup/HitorideSelectTask.h"
#include "setup/RuleResetRequest.h"
#include "support/MenuHarness.h"

namespace hitoride_select_test {
namespace {

constexpr uint32_t kDecide = 0x1, kRight = 0x10, kLeft = 0x20, kUp = 0x40, kDown = 0x80, kKey3 = 0x800;

class HitorideSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menuResumeState = MenuResumeState{};
        std::memset(&matchSettings, 0, sizeof matchSettings);
        std::memset(&playerTable, 0, sizeof playerTable);
        arcadePlayState.reset();
        menuCountdown.hideTimer();
        ruleResetRequest = 0;
        fadeLevel = -16.0f;
        presenceStatus.setKind(0);
    }
    void TearDown() override
    {
        menuResumeState = MenuResumeState{};
        menuCountdown.hideTimer();
        fadeLevel = 0.0f;
    }

    // The sequence of scene 5 with the screen asked for by the resume record (or start id 2).
    void start(int32_t startId = MainMenuSeq::kScreenSingleSelect)
    {
        seq = new MainMenuSeq(nullptr, startId);
        h.adopt(seq);
        screen = dynamic_cast<HitorideSelectTask*>(seq->currentScreen());
        ASSERT_NE(screen, nullptr);
    }
    // Until the panels take input.
    void open()
    {
        ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput && screen->openingDone; }, 120));
    }
    void press(uint32_t bits)
    {
        h.hold(0, bits);
        h.frame();
        h.release(0, bits);
        h.frame();
    }
    bool soundPlayed(int32_t id) const
    {
        for (int32_t s : h.sounds)
            if (s == id) return true;
        return false;
    }
    bool played(const std::string& layer, const std::string& animation) const
    {
        for (const MenuHarness::AnimationPlay& p : h.animations)
            if (p.layer == layer && p.animation == animation) return true;
        return false;
    }
    // Frames until the sequence asks for its next scene.
    bool runToSceneChange(int limit = 400)
    {
        return h.runUntil([&] { return !h.sceneRequests.empty(); }, limit);
    }
    // The alpha a cast is drawn with (its parents' fades included).
    uint8_t castAlpha(const char* layerName, const char* castName) const
    {
        Flitmark::LayerHandle layer = screen->scenePlayer->findLayer(layerName);
        Flitmark::CastHandle cast = layer ? layer->findCast(castName) : Flitmark::CastHandle();
        return cast ? static_cast<uint8_t>(cast->getWorldColor() >> 24) : 0xFF;
    }

    MenuHarness h{5, 25};
    MainMenuSeq* seq = nullptr;
    HitorideSelectTask* screen = nullptr;
};

TEST_F(HitorideSelectTest, HitorideOpensClosedWindowsThenStartsItsCountdownOnceFadedIn)
{
    start();
    EXPECT_EQ(ruleResetRequest, 1);
    EXPECT_EQ(matchSettings.playerCount, 2);
    EXPECT_EQ(matchSettings.entryScreen, 1);
    EXPECT_EQ(seq->depth, 3u);
    EXPECT_EQ(seq->topId(), 2);
    h.frame();
    EXPECT_EQ(castAlpha("window_hint", "hint_window"), 0) << "the hint window starts closed";
    EXPECT_FALSE(menuCountdown.isTimerShown());
    ASSERT_TRUE(h.runUntil([&] { return screen->state == OutgameTask::kStateInput; }, 40));
    EXPECT_EQ(fadeLevel, 0.0f);
    EXPECT_TRUE(menuCountdown.isTimerShown());
    EXPECT_EQ(menuCountdown.shownSeconds(), 20);
    EXPECT_EQ(menuCountdown.anchor, 8);
    EXPECT_TRUE(played("nubitwo_panel", "in_on"));
    EXPECT_TRUE(played("blaze_panel", "in_off"));
    h.frames(20);
    EXPECT_EQ(castAlpha("window_hint", "hint_window"), 0) << "the hint window stays closed";
    EXPECT_EQ(castAlpha("message_window", "window"), 255);
    MessageManager* m = screen->messageWindow;
    printf("codes %zu vis %d layer %d wl %d x %f y %f col %08x mode %dmsg %p\n", m->writer()->codeCount(), m->visible, m->layer, m->writer()->layer, m->lineStartX, m->lineStartY, m->color, m->mode, (void*)m->message());
}
} // namespace
} // namespace hitoride_select_test
