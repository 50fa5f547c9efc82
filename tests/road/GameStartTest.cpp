// A game started in a process where an earlier game ran (the tests boot many, one after the
// other) starts as fresh as the program's own start: nothing the earlier run left halfway
// carries over into it.

#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/MenuResumeState.h"
#include "platform/SysTime.h"
#include "runtime/SceneId.h"
#include "runtime/shell/FrameLoop.h"
#include "solo/DemoPlay.h"
#include "support/BootedGame.h"

#include <gtest/gtest.h>

namespace game_start_test {
namespace {

class GameStart : public BootedGame {};

// An earlier run paced its frames on a stepped clock a minute ahead of the real one (as a
// booted test game's clock runs ahead). The new game's first paced frame, the loading
// screen's on its own thread, would wait out that minute with the main thread blocked on it.
TEST_F(GameStart, AGameStartedAfterARunOnASteppedClockPacesFromItsOwnStart)
{
    if (!deviceOpen_) return;
    constexpr uint64_t kAheadUs = 60'000'000;
    sysTimeTestFreezeMonotonic(sysMonotonicUs() + kAheadUs);
    // Its frames' waits moved the stepped clock on.
    framePaceSetSleepForTest([](uint64_t us) {
        const uint64_t now = sysMonotonicUs();
        if (us > now) sysTimeTestAdvanceMonotonic(us - now);
    });
    framePaceReset();
    for (int frame = 0; frame < 3; ++frame) framePace(0, 0);
    framePaceSetSleepForTest(nullptr);
    sysTimeTestReleaseMonotonic();
    ASSERT_GT(framePaceLastEnd(), sysMonotonicUs() + kAheadUs / 2) << "the earlier run's schedule";

    boot("start_menu = 1\n");
    // The next paced frame ends a period after the schedule's last end: at most a period on.
    const uint64_t periodUs = kFramePeriodUnits * 1000 / 4096 + 1;
    EXPECT_LE(framePaceLastEnd(), sysMonotonicUs() + periodUs);
}

// The cabinet entry handed a single play over to the menus (the single select is to open
// next), and that run ended before its menus came up. The next game opens the main menu.
TEST_F(GameStart, AGameStartedAfterAnUnreachedMenuHandOverOpensTheMainMenu)
{
    if (!deviceOpen_) return;
    menuResumeState.pending = 1;
    menuResumeState.reason = MenuResumeState::kReasonSingleSelect;
    menuResumeState.cursor = 0;

    boot("start_menu = 1\n");
    ASSERT_TRUE(turnUntil([] {
        return currentSceneId == SceneId::MainMenu && mainMenuSeq && mainMenuSeq->currentScreen();
    })) << "scene " << currentSceneId;
    EXPECT_NE(dynamic_cast<MainMenuTask*>(mainMenuSeq->currentScreen()), nullptr)
        << "screen " << mainMenuSeq->topId() << " opened first";
    EXPECT_EQ(mainMenuSeq->topId(), MainMenuSeq::kScreenMainMenu);
}

// An earlier run's attract showed one demo, so its next would have been the second rule's.
// The new game's attract starts again with the first demo of the turn.
TEST_F(GameStart, AGameStartedAfterAnAttractDemoStartsTheDemosFromTheFirstRule)
{
    if (!deviceOpen_) return;
    demoPlayIndex = 1;
    boot("start_menu = 1\n");
    EXPECT_EQ(DemoPlay::kDemos[demoPlayIndex & 1].rule, DemoPlay::kDemos[0].rule);
}

} // namespace
} // namespace game_start_test
