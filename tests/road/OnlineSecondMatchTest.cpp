// A second match-up on the same connection: two whole games (the lab's servers in the test
// process, each cabinet forked with its own data folder) meet in the league, or in the club
// area (one makes the room, the other chooses it), play the match to its end and leave by the
// result menu's way back to the area's search; there they must meet again: both stand in the
// standby room, ready and reach character select a second time, and neither sees the network
// error on the way. The rows walk side by side, each with its own lab.

#include "online/KestoManager.h"
#include "runtime/FrameState.h"
#include "runtime/SceneId.h"

#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/ShortLinkPauses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

namespace online_second_match_test {
namespace {

using support::OnlineRoadWalker;

constexpr int kMaxStops = 48;
constexpr unsigned kAlarmSeconds = 200;

// One area: the cabinet (1 or 2) that makes the club room (0 none), the menu scene the
// result menu goes back to and the area's wait and standby room there.
struct Road {
    const char* tag;
    OnlineRoadWalker::Area area;
    int32_t maker;
    int32_t backScene;
    int32_t wait;
    int32_t standby;
};

const Road kRoads[] = {
    {"league", OnlineRoadWalker::Area::League, 0, SceneId::MenuScreen21, 17, 19},
    {"club", OnlineRoadWalker::Area::Club, 1, SceneId::MenuScreen22, 18, 20},
};

struct Report {
    int32_t started;
    int32_t walked;  // character select reached after the first match
    int32_t matches;
    // The most frames the frame loop's watchdog of a silent link had counted on a frame of
    // the area's wait after the match: no lock-step runs there, so nothing may be counted.
    uint32_t waitWatchdog;
    int32_t stopCount;
    int32_t stops[kMaxStops][2];
    char failure[160];
};

bool walkCabinet(int fd, const std::string& folder, const Road& road, int number)
{
    Report report{};
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.area = road.area;
    options.makeRoom = road.maker == number;
    // No replay: the second match-up is what is looked at, and the save only takes time.
    options.saveReplay = false;
    options.seconds = int(kAlarmSeconds) - 10;
    options.log = false;
    options.hands = number == 2 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    // Nothing looks at the pixels.
    options.drawFrame = [](int64_t) { return false; };
    bool sawError = false;
    bool matched = false;
    options.afterFrame = [&](int32_t scene, int32_t screen, int64_t framesThere) {
        sawError = sawError || scene == SceneId::NetworkError;
        matched = matched || scene == SceneId::Match2P;
        if (matched && scene == road.backScene && screen == road.wait)
            report.waitWatchdog = std::max(report.waitWatchdog, netWatchdogFrames);
        if (framesThere == 1 && report.stopCount < kMaxStops) {
            report.stops[report.stopCount][0] = scene;
            report.stops[report.stopCount][1] = screen;
            ++report.stopCount;
        }
    };
    // The links pause only as briefly as the road allows (in this cabinet's process): the walk
    // checks where the cabinets go, not how long their links wait.
    KestoManager::setLinkPauses(support::shortLinkPauses());
    OnlineRoadWalker walker(options);
    report.started = walker.start() ? 1 : 0;
    if (report.started) {
        // The walk ends at character select after the first match, or at a network error.
        report.walked = walker.walkUntil([&](const OnlineRoadWalker& w) {
            return sawError || (w.matchesPlayed() >= 1 && w.where().scene == SceneId::CharacterSelect);
        }) && !sawError;
    }
    report.matches = walker.matchesPlayed();
    std::snprintf(report.failure, sizeof report.failure, "%s", walker.failure().c_str());
    return support::writeReport(fd, &report, sizeof report);
}

std::string listed(const Report& report)
{
    std::string out;
    for (int i = 0; i < report.stopCount; ++i)
        out += " " + std::to_string(report.stops[i][0]) + "/" + std::to_string(report.stops[i][1]);
    return out;
}

// Stops at (scene, screen) after the first match scene.
int countAfterMatch(const Report& report, int32_t scene, int32_t screen)
{
    int count = 0;
    bool matched = false;
    for (int i = 0; i < report.stopCount; ++i) {
        if (report.stops[i][0] == SceneId::Match2P) matched = true;
        else if (matched && report.stops[i][0] == scene && report.stops[i][1] == screen) ++count;
    }
    return count;
}

struct RoadWalk {
    std::unique_ptr<support::OnlineLabServices> lab;
    support::ForkedChild children[2];
    std::string failure;
};

void startWalk(const Road& road, RoadWalk& walk)
{
    const std::string root = std::filesystem::current_path().string() + "/online_road_cabinets/second_" + road.tag;
    walk.lab = std::make_unique<support::OnlineLabServices>();
    std::string folders[2];
    if (!walk.lab->startWithCabinets(root, folders)) {
        walk.failure = walk.lab->failure();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string folder = folders[i];
        walk.children[i] = support::forkChild(-1, kAlarmSeconds, [&road, i, folder](int fd) {
            return walkCabinet(fd, folder, road, i + 1);
        });
        if (walk.children[i].pid <= 0) {
            walk.failure = "no process for cabinet " + std::to_string(i + 1);
            return;
        }
    }
}

TEST(OnlineSecondMatchTest, AfterAMatchBothCabinetsSearchAgainAndMeetForASecond)
{
    RoadWalk walks[std::size(kRoads)];
    for (size_t r = 0; r < std::size(kRoads); ++r) startWalk(kRoads[r], walks[r]);
    for (size_t r = 0; r < std::size(kRoads); ++r) {
        const Road& road = kRoads[r];
        RoadWalk& walk = walks[r];
        Report reports[2]{};
        bool collected[2] = {};
        for (int i = 0; i < 2; ++i)
            if (walk.children[i].pid > 0) collected[i] = support::collectReport(walk.children[i], reports[i], kAlarmSeconds + 10);
        if (walk.lab) walk.lab->stop();
        SCOPED_TRACE(road.tag);
        EXPECT_TRUE(walk.failure.empty()) << walk.failure;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]) + " " + reports[i].failure);
            ASSERT_TRUE(collected[i]);
            ASSERT_TRUE(reports[i].started) << "no window or device for the cabinet";
            EXPECT_TRUE(reports[i].walked);
            EXPECT_EQ(reports[i].matches, 1);
            // Back to the area's search, into its standby room and on to character select.
            EXPECT_GE(countAfterMatch(reports[i], road.backScene, road.wait), 1);
            EXPECT_GE(countAfterMatch(reports[i], road.backScene, road.standby), 1);
            EXPECT_EQ(countAfterMatch(reports[i], SceneId::NetworkError, -1), 0);
            EXPECT_EQ(reports[i].waitWatchdog, 0u) << "the last match's lock-step still waits for its peer";
        }
    }
}

} // namespace
} // namespace online_second_match_test
