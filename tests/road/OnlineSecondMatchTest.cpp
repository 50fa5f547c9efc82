// Two league matches in a row on the same connection: two whole games (the lab's servers in
// the test process, each cabinet forked with its own data folder) meet in the league, play
// the match to its end, leave by the result menu's way back to the league's search and must
// meet again: both stand in the standby room, ready and reach character select a second time,
// and neither sees the network error on the way.

#include "runtime/SceneId.h"

#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace online_second_match_test {
namespace {

using support::OnlineRoadWalker;

constexpr int kMaxStops = 48;
// The league's search and its standby room (menu screen ids).
constexpr int32_t kScreenLeagueWait = 17;
constexpr int32_t kScreenLeagueStandby = 19;
constexpr unsigned kAlarmSeconds = 200;

struct Report {
    int32_t started;
    int32_t walked;  // character select reached after the first match
    int32_t matches;
    int32_t stopCount;
    int32_t stops[kMaxStops][2];
    char failure[160];
};

bool walkCabinet(int fd, const std::string& folder, int number)
{
    Report report{};
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.area = OnlineRoadWalker::Area::League;
    // No replay: the second match-up is what is looked at, and the save only takes time.
    options.saveReplay = false;
    options.seconds = int(kAlarmSeconds) - 10;
    options.log = false;
    options.hands = number == 2 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    // Nothing looks at the pixels.
    options.drawFrame = [](int64_t) { return false; };
    bool sawError = false;
    options.afterFrame = [&](int32_t scene, int32_t screen, int64_t framesThere) {
        sawError = sawError || scene == SceneId::NetworkError;
        if (framesThere == 1 && report.stopCount < kMaxStops) {
            report.stops[report.stopCount][0] = scene;
            report.stops[report.stopCount][1] = screen;
            ++report.stopCount;
        }
    };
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

TEST(OnlineSecondMatchTest, AfterALeagueMatchBothCabinetsSearchAgainAndMeetForASecond)
{
    const std::string root = std::filesystem::current_path().string() + "/online_road_cabinets/second_match";
    std::filesystem::remove_all(root);
    support::OnlineLabServices lab;
    ASSERT_TRUE(lab.start()) << lab.failure();
    std::string folders[2];
    for (int i = 0; i < 2; ++i) {
        folders[i] = root + "/cabinet" + std::to_string(i + 1);
        ASSERT_TRUE(lab.writeCabinet(folders[i], i + 1));
    }
    support::ForkedChild children[2];
    for (int i = 0; i < 2; ++i) {
        const std::string folder = folders[i];
        children[i] = support::forkChild(-1, kAlarmSeconds, [i, folder](int fd) { return walkCabinet(fd, folder, i + 1); });
        ASSERT_GT(children[i].pid, 0);
    }
    Report reports[2]{};
    bool collected[2] = {};
    for (int i = 0; i < 2; ++i) collected[i] = support::collectReport(children[i], reports[i], kAlarmSeconds + 10);
    lab.stop();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]) + " " + reports[i].failure);
        ASSERT_TRUE(collected[i]);
        ASSERT_TRUE(reports[i].started) << "no window or device for the cabinet";
        EXPECT_TRUE(reports[i].walked);
        EXPECT_EQ(reports[i].matches, 1);
        // Back to the league's search, into the standby room and on to character select.
        EXPECT_GE(countAfterMatch(reports[i], SceneId::MenuScreen21, kScreenLeagueWait), 1);
        EXPECT_GE(countAfterMatch(reports[i], SceneId::MenuScreen21, kScreenLeagueStandby), 1);
        EXPECT_EQ(countAfterMatch(reports[i], SceneId::NetworkError, -1), 0);
    }
}

} // namespace
} // namespace online_second_match_test
