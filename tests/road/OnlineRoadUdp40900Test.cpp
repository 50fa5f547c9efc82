// The online road with two whole games: the lab's servers (game server, link server, relay)
// run in the test process, and each cabinet is the whole game in a forked process of its own
// with its own data folder, its buttons pressed by the road walker. From the main menu both
// go online, open the league, search, meet in the league standby room, ready, count down and
// go on through character select into the match. Each cabinet keeps a picture of every screen
// it passes in build/online_road/ and fails on any asset lookup that misses.

#include "platform/AssetReport.h"
#include "runtime/SceneId.h"
#include "menu/MainMenuSeq.h"

#include "support/AssetLookupLog.h"
#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/ScreenPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

namespace online_road_udp40900_test {
namespace {

using support::OnlineRoadWalker;

constexpr int kMaxStops = 48;
// Frames after a screen's start at which its picture is taken (its fade-in is over).
constexpr int64_t kSettledFrames = 40;
// Frames the match is played before the cabinet reports (its start is on both sides).
constexpr int64_t kMatchFrames = 180;
constexpr unsigned kAlarmSeconds = 150;

struct StopRecord {
    int32_t scene;
    int32_t screen;
    int64_t enteredMs;  // steady clock, shared by the forked processes
};

struct Report {
    int32_t started;
    int32_t reachedMatch;
    int32_t stopCount;
    StopRecord stops[kMaxStops];
    int32_t misses;
    char failure[160];
};

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string pictureFolder()
{
    return std::filesystem::current_path().string() + "/online_road/";
}

// One cabinet: walk the road until the match has run for a while, keeping a picture of each
// screen, and report where it went.
bool walkCabinet(int fd, const std::string& folder, const std::string& tag)
{
    Report report{};
    AssetLookupLog log;
    assetLookupRecorder = &log;
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.area = OnlineRoadWalker::Area::League;
    options.seconds = int(kAlarmSeconds) - 10;
    options.log = false;
    int pictures = 0;
    options.afterFrame = [&](int32_t scene, int32_t screen, int64_t framesThere) {
        if (framesThere == 1 && report.stopCount < kMaxStops)
            report.stops[report.stopCount++] = {scene, screen, nowMs()};
        if (framesThere != kSettledFrames) return;
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
        char name[96];
        std::snprintf(name, sizeof name, "%s_%02d_scene%d_screen%d.png", tag.c_str(), pictures++, int(scene),
                      int(screen));
        screenPngWrite(pictureFolder() + name, width, height, pixels);
    };
    OnlineRoadWalker walker(options);
    report.started = walker.start() ? 1 : 0;
    if (report.started) {
        int64_t matchFrames = 0;
        report.reachedMatch = walker.walkUntil([&](const OnlineRoadWalker& w) {
            matchFrames = w.where().scene == SceneId::Match2P ? matchFrames + 1 : 0;
            return matchFrames >= kMatchFrames;
        });
    }
    std::snprintf(report.failure, sizeof report.failure, "%s", walker.failure().c_str());
    report.misses = int32_t(log.misses().size());
    if (!log.misses().empty()) std::fprintf(stderr, "%s misses:\n%s", tag.c_str(), log.listedMisses().c_str());
    assetLookupRecorder = nullptr;
    return support::writeReport(fd, &report, sizeof report);
}

// The index of the first stop at (scene, screen), or -1.
int find(const Report& report, int32_t scene, int32_t screen)
{
    for (int i = 0; i < report.stopCount; ++i)
        if (report.stops[i].scene == scene && report.stops[i].screen == screen) return i;
    return -1;
}

std::string listed(const Report& report)
{
    std::string out;
    for (int i = 0; i < report.stopCount; ++i)
        out += " " + std::to_string(report.stops[i].scene) + "/" + std::to_string(report.stops[i].screen);
    return out;
}

TEST(OnlineRoadUdp40900Test, TwoCabinetsMeetInTheLeagueStandbyAndPlayTheMatch)
{
    std::filesystem::create_directories(pictureFolder());
    const std::string root = std::filesystem::current_path().string() + "/online_road_cabinets";
    std::filesystem::remove_all(root);
    support::OnlineLabServices lab;
    ASSERT_TRUE(lab.start()) << lab.failure();
    const std::string folders[2] = {root + "/cabinet1", root + "/cabinet2"};
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(lab.writeCabinet(folders[i], i + 1));

    support::ForkedChild children[2];
    for (int i = 0; i < 2; ++i) {
        const std::string tag = "league" + std::to_string(i + 1);
        children[i] = support::forkChild(-1, kAlarmSeconds,
                                         [&, i, tag](int fd) { return walkCabinet(fd, folders[i], tag); });
        ASSERT_GT(children[i].pid, 0);
    }
    Report reports[2]{};
    bool collected[2] = {};
    for (int i = 0; i < 2; ++i) collected[i] = support::collectReport(children[i], reports[i], kAlarmSeconds + 10);
    lab.stop();

    const int32_t league = 12, wait = 17, standby = 19;
    int standbyAt[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]) + " " + reports[i].failure);
        ASSERT_TRUE(collected[i]);
        ASSERT_TRUE(reports[i].started) << "no window or device for the cabinet";
        EXPECT_TRUE(reports[i].reachedMatch);
        EXPECT_EQ(reports[i].misses, 0);
        // The road in order: main menu, online top, league, its wait, the standby, the end
        // for character select, character select, the match.
        const int mainMenu = find(reports[i], SceneId::MainMenu, MainMenuSeq::kScreenMainMenu);
        const int top = find(reports[i], SceneId::MainMenu, MainMenuSeq::kScreenOnlineTop);
        const int leagueAt = find(reports[i], SceneId::MainMenu, league);
        const int waitAt = find(reports[i], SceneId::MainMenu, wait);
        standbyAt[i] = find(reports[i], SceneId::MainMenu, standby);
        const int select = find(reports[i], SceneId::CharacterSelect, -1);
        const int match = find(reports[i], SceneId::Match2P, -1);
        EXPECT_GE(mainMenu, 0);
        EXPECT_GT(top, mainMenu);
        EXPECT_GT(leagueAt, top);
        EXPECT_GT(waitAt, leagueAt);
        EXPECT_GT(standbyAt[i], waitAt);
        EXPECT_GT(select, standbyAt[i]);
        EXPECT_GT(match, select);
        // Nothing on the way was a network error.
        EXPECT_EQ(find(reports[i], SceneId::NetworkError, -1), -1);
    }
    // Both stood in the standby room at once: each entered it before the other left it.
    if (standbyAt[0] >= 0 && standbyAt[1] >= 0) {
        const auto leftAt = [&](int i) { return reports[i].stops[standbyAt[i] + 1].enteredMs; };
        EXPECT_LT(reports[0].stops[standbyAt[0]].enteredMs, leftAt(1));
        EXPECT_LT(reports[1].stops[standbyAt[1]].enteredMs, leftAt(0));
    }
}

} // namespace
} // namespace online_road_udp40900_test
