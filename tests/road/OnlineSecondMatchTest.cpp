// ctest shards: 3
// Further match-ups on the same connection: two whole games (the lab's servers in the test
// process, each cabinet forked with its own data folder) meet in the league, or in the club
// area (one makes the room, the other chooses it), play the match to its end and leave by the
// result menu's way back to the area's search; there they must meet again, and again after
// that: both stand in the standby room, ready, decide at character select, come through the
// loading screen and play the second and the third match to their ends, the same games on
// both, and neither sees the network error on the way. Each row is a test with a lab of its
// own, run as a ctest shard of its own so that only its two cabinets run at once: the league
// as the cabinets' rule setting stands, the league of the Blaze rule alone, and the club.

#include "match/InGameScene.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "platform/SysTime.h"
#include "runtime/FrameState.h"
#include "runtime/SceneId.h"

#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/RoadSpeed.h"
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

constexpr int kMaxStops = 96;
// Three matches in a row, each of two won games at most three draws apart.
constexpr int kMatches = 3;
constexpr int kMaxGames = 24;
constexpr unsigned kAlarmSeconds = 540;
// The match scene's loading screen stays up while the peers agree on the first game; any of
// those waits that cannot end is cut by the network error long before this, so a scene held
// there longer has hung (the walk ends at once rather than at the alarm).
constexpr uint64_t kLoadingHangMs = 120000;

// One area: the cabinet (1 or 2) that makes the club room (0 none), the league's rule setting
// (-1 as it stands, 2 Blaze alone), the menu scene the result menu goes back to and the
// area's wait and standby room there.
struct Road {
    const char* tag;
    OnlineRoadWalker::Area area;
    int32_t maker;
    int32_t leagueRules;
    int32_t backScene;
    int32_t wait;
    int32_t standby;
};

const Road kRoads[] = {
    {"league", OnlineRoadWalker::Area::League, 0, -1, SceneId::MenuScreen21, 17, 19},
    {"league_blaze", OnlineRoadWalker::Area::League, 0, 2, SceneId::MenuScreen21, 17, 19},
    {"club", OnlineRoadWalker::Area::Club, 1, -1, SceneId::MenuScreen22, 18, 20},
};

struct Report {
    int32_t started;
    // The third match played and the area's wait reached after it.
    int32_t walked;
    int32_t matches;
    // The match scene held its loading screen past kLoadingHangMs (in the match counted from 1).
    int32_t loadingHungIn;
    // The rule family each match played (0 Blaze, 1 classic).
    int32_t rules[kMatches];
    // Each game as it stopped: the match it belongs to, its hash over both fields and the
    // winner team (both cabinets must agree on all of it).
    int32_t games;
    int32_t gameMatch[kMaxGames];
    uint64_t hashes[kMaxGames];
    int32_t winners[kMaxGames];
    // The most frames the frame loop's watchdog of a silent link had counted on a frame of
    // the area's wait after a match: no lock-step runs there, so nothing may be counted.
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
    options.leagueRules = road.leagueRules;
    // No replay: the second match-up is what is looked at, and the save only takes time.
    options.saveReplay = false;
    options.seconds = int(kAlarmSeconds) - 10;
    options.log = false;
    options.hands = number == 2 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    // Nothing looks at the pixels.
    options.drawFrame = [](int64_t) { return false; };
    bool sawError = false;
    bool matched = false;
    int32_t matchesSeen = 0;
    bool inMatch = false;
    uint64_t loadingSinceMs = 0;
    options.afterFrame = [&](int32_t scene, int32_t screen, int64_t framesThere) {
        sawError = sawError || scene == SceneId::NetworkError;
        matched = matched || scene == SceneId::Match2P;
        if (scene == SceneId::Match2P && !inMatch && matchesSeen < kMatches) {
            report.rules[matchesSeen] = matchSettings.rule;
            ++matchesSeen;
        }
        inMatch = scene == SceneId::Match2P;
        const Nubi::Main::Base* match = inMatch ? Nubi::Main::inGameScene : nullptr;
        if (match && match->loadingHeld) {
            if (!loadingSinceMs) loadingSinceMs = sysMonotonicMs();
            if (sysMonotonicMs() - loadingSinceMs > kLoadingHangMs && !report.loadingHungIn)
                report.loadingHungIn = matchesSeen;
        } else {
            loadingSinceMs = 0;
        }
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
    options.speed = support::kRoadSpeed;
    OnlineRoadWalker walker(options);
    report.started = walker.start() ? 1 : 0;
    if (report.started) {
        // The walk ends back at the area's wait after the third match, at a network error or
        // at a loading screen that does not go.
        report.walked = walker.walkUntil([&](const OnlineRoadWalker& w) {
            // A game is noted on its decision frame, well inside its match's scene.
            for (size_t g = size_t(report.games); g < w.gameHashes().size() && g < size_t(kMaxGames); ++g) {
                report.gameMatch[g] = matchesSeen;
                report.hashes[g] = w.gameHashes()[g];
                report.winners[g] = w.gameWinners()[g];
                report.games = int32_t(g + 1);
            }
            const OnlineRoadWalker::Stop at = w.where();
            return sawError || report.loadingHungIn ||
                   (w.matchesPlayed() >= kMatches && at.scene == road.backScene && at.screen == road.wait);
        }) && !sawError && !report.loadingHungIn;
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

class OnlineSecondMatchTest : public ::testing::TestWithParam<Road> {};

INSTANTIATE_TEST_SUITE_P(Areas, OnlineSecondMatchTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_P(OnlineSecondMatchTest, AfterAMatchBothCabinetsMeetAndPlayTwoMoreToTheirEnds)
{
    const Road& road = GetParam();
    RoadWalk walk;
    startWalk(road, walk);
    Report reports[2]{};
    bool collected[2] = {};
    for (int i = 0; i < 2; ++i)
        if (walk.children[i].pid > 0) collected[i] = support::collectReport(walk.children[i], reports[i], kAlarmSeconds + 10);
    if (walk.lab) walk.lab->stop();
    ASSERT_TRUE(walk.failure.empty()) << walk.failure;
    for (int i = 0; i < 2; ++i)
        if (!collected[i]) ADD_FAILURE() << "cabinet " << i + 1 << " gave no report: " << support::describeEnd(walk.children[i]);
    if (!collected[0] || !collected[1]) return;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]) + " " + reports[i].failure);
        ASSERT_TRUE(reports[i].started) << "no window or device for the cabinet";
        EXPECT_EQ(reports[i].loadingHungIn, 0) << "the loading screen of that match never went";
        EXPECT_TRUE(reports[i].walked);
        EXPECT_EQ(reports[i].matches, kMatches);
        // After each match: back to the area's search, into its standby room and on through
        // character select into the next match.
        EXPECT_GE(countAfterMatch(reports[i], road.backScene, road.wait), kMatches - 1);
        EXPECT_GE(countAfterMatch(reports[i], road.backScene, road.standby), kMatches - 1);
        EXPECT_GE(countAfterMatch(reports[i], SceneId::CharacterSelect, -1), kMatches - 1);
        EXPECT_EQ(countAfterMatch(reports[i], SceneId::NetworkError, -1), 0);
        EXPECT_EQ(reports[i].waitWatchdog, 0u) << "the last match's lock-step still waits for its peer";
    }
    // Each match the same on both: its rule, its games' hashes and winners; two won games
    // each, all for the side that let its pieces fall.
    for (int m = 0; m < kMatches; ++m) {
        EXPECT_EQ(reports[0].rules[m], reports[1].rules[m]) << "match " << m + 1;
        if (road.leagueRules == 2) {
            EXPECT_EQ(reports[0].rules[m], 0) << "match " << m + 1 << " is not Blaze";
        }
    }
    ASSERT_EQ(reports[0].games, reports[1].games);
    int perMatch[kMatches + 1] = {};
    for (int g = 0; g < reports[0].games; ++g) {
        SCOPED_TRACE("game " + std::to_string(g + 1));
        EXPECT_EQ(reports[0].gameMatch[g], reports[1].gameMatch[g]);
        EXPECT_EQ(reports[0].hashes[g], reports[1].hashes[g]);
        EXPECT_EQ(reports[0].winners[g], reports[1].winners[g]);
        const int m = reports[0].gameMatch[g];
        ASSERT_TRUE(m >= 1 && m <= kMatches) << m;
        if (perMatch[m]++ > 0) {
            const int first = int(std::find(reports[0].gameMatch, reports[0].gameMatch + g, m) - reports[0].gameMatch);
            EXPECT_EQ(reports[0].winners[g], reports[0].winners[first]) << "in match " << m;
        }
    }
    for (int m = 1; m <= kMatches; ++m) EXPECT_EQ(perMatch[m], 2) << "games of match " << m;
}

} // namespace
} // namespace online_second_match_test
