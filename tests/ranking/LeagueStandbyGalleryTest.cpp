// The online screen gallery of the league match standby (the frame: support/OnlineGallery.h):
// waiting for the opponent, both players there with their greetings and league marks, and
// the countdown.

#include "KitStandbyMatching.h"

#include "menu/OutgameTask.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "ranking/LeagueStandbyMessage.h"
#include "support/OnlineGallery.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace league_standby_gallery_test {
namespace {

using ranking_test::KitStandbyMatching;
using support::GalleryRun;
using support::GalleryScreen;
using support::GalleryState;

constexpr int32_t kScreenLeagueStandby = 19;
constexpr int32_t kScreenMainMenu = 1;

std::shared_ptr<KitStandbyMatching> face;

// This cabinet hosts; the opponent's profile has come or not.
void linkedHost(bool opponentThere)
{
    face.reset();
    face = std::make_shared<KitStandbyMatching>();
    face->linkBoth(0);
    face->kit.profiles[0] = ranking_test::standbyProfile(u"Marlow", 3, 6, 1742, 1, 2);
    face->kit.profiles[1] = ranking_test::standbyProfile(u"Quintessa Holloway", 11, 5, 1810, 1, 4);
    face->kit.profileReceived[1] = opponentThere;
    face->kit.latency[0] = 120000;
    face->kit.latency[1] = 180000;
}

InternetStandbyPuzzleLeagueTask* standby(GalleryRun& run)
{
    return dynamic_cast<InternetStandbyPuzzleLeagueTask*>(run.sequence.currentScreen());
}

bool settled(GalleryRun& run)
{
    std::shared_ptr<KitStandbyMatching> kept = face;
    // The frames before the picture are not drawn: the screen's before-draw step (the
    // countdown, the casts that follow anchors) runs as a draw would run it.
    run.harness.afterTasks = [kept, &run, before = run.harness.afterTasks] {
        kept->kit.update();
        if (InternetStandbyPuzzleLeagueTask* screen = standby(run)) screen->onSceneDraw(screen->scenePlayer);
        if (before) before();
    };
    // The league wait hands its place to the standby; here the main menu does.
    if (!run.screenTakesInput()) return false;
    run.sequence.requestScreen(kScreenLeagueStandby);
    run.sequence.currentScreen()->state = OutgameTask::kStateLeave;
    return run.harness.runUntil(
        [&] {
            InternetStandbyPuzzleLeagueTask* screen = standby(run);
            return screen && screen->standbyState == InternetStandbyPuzzleLeagueTask::kWaiting &&
                   screen->screenFlags == 3 && !screen->panelRefresh;
        },
        400);
}

void fromOpponent(const LeagueStandbyMessage& message)
{
    uint8_t bytes[LeagueStandbyMessage::kSize];
    message.write(bytes);
    face->kit.deliver(1, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

bool bothWithBalloons(GalleryRun& run)
{
    if (!settled(run)) return false;
    InternetStandbyPuzzleLeagueTask* screen = standby(run);
    LeagueStandbyMessage greeting;
    greeting.greeting = 4 + 1;
    fromOpponent(greeting);
    LeagueStandbyMessage mark;
    mark.leagueMark = 3 + 2;
    fromOpponent(mark);
    LeagueStandbyMessage ready;
    ready.readyState = LeagueStandbyMessage::kReadyYes;
    fromOpponent(ready);
    // The own balloon, as the picker's choice leaves it.
    screen->greetingId[0] = 9;
    screen->greetingShown[0] = true;
    screen->showBalloon(0, "in");
    screen->balloonFrames[0].start();
    run.harness.frames(30);
    return standby(run) == screen && screen->greetingShown[1] && screen->leagueMarkShown[1];
}

bool countdown(GalleryRun& run)
{
    if (!settled(run)) return false;
    LeagueStandbyMessage ready;
    ready.readyState = LeagueStandbyMessage::kReadyYes;
    fromOpponent(ready);
    run.press(OutgameTask::kButtonDecide);
    return run.harness.runUntil(
        [&] {
            InternetStandbyPuzzleLeagueTask* screen = standby(run);
            return screen && screen->timerRunning && screen->seconds == 4;
        },
        400);
}

class LeagueStandbyGallery : public support::OnlineGalleryTest {
protected:
    void TearDown() override { face.reset(); }
};

TEST_F(LeagueStandbyGallery, EveryScreenStateIsWritten)
{
    writeScreens({{"league_standby",
                   kScreenMainMenu,
                   {
                       {"waiting_for_side_1", [] { linkedHost(false); }, settled},
                       {"both_with_balloons", [] { linkedHost(true); }, bothWithBalloons},
                       {"countdown", [] { linkedHost(true); }, countdown},
                   }}});
}

} // namespace
} // namespace league_standby_gallery_test
