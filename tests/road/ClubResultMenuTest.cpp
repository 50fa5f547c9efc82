// ctest shards: 3
// The club match's result menu between two whole games at a distance: the lab's servers run
// in the test process, each cabinet is the whole game in a forked process of its own, and
// every datagram either cabinet sends is held on a delayed line before it leaves. One cabinet
// makes the club room, the other chooses it; they play the match to its end and meet at the
// result menu, where what one does must not leave the other somewhere else:
// - the room's owner leaves for the club room at once while the other player saves the
//   replay first: the other's replay is saved, and both cabinets end in the club room's wait;
// - nobody chooses: the menu's countdown runs out on both, and both end in the same place;
// - both go back to the club room at once over the lab's own line at 150 ms each way (the
//   delay a player may have at home), where they meet again.
// Most of each walk is the game's own time: the club room's and character select's
// countdowns, the match (the losing cabinet drops its pieces) and the menu's countdown; the
// far row runs at the game's own pace, about a minute. Each way is a test of its own, run as
// a ctest shard of its own (a test per shard), so that only its two cabinets run at once
// and the suite places the three in different turns of the online road.

#include "match/InGameScene.h"
#include "menu/MainMenuSeq.h"
#include "online/KestoManager.h"
#include "platform/SysSocket.h"
#include "presentation/PauseMenu.h"
#include "presentation/PauseMenuFlitmarkScenePlayer.h"
#include "runtime/SceneId.h"

#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/RoadSpeed.h"
#include "support/ScreenPng.h"
#include "support/ShortLinkPauses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace club_result_menu_test {
namespace {

using support::OnlineRoadWalker;

constexpr int kMaxStops = 64;
// Each way of the line holds a datagram this long (real time; the game runs at twice its pace).
constexpr uint32_t kLineDelayMs = 40;
// The lab's line as a player far from the other has it, each way.
constexpr uint32_t kFarLineMs = 150;
// The walk's bound in the game's own frames: the match, the menu's 30-second countdown and
// the way out take well under half of it.
constexpr int64_t kWalkFrames = 240 * 60;
constexpr unsigned kFrameAlarmSeconds = 120;
constexpr unsigned kAlarmSeconds = 420;
// The club room's wait, where the result menu's way back to the club leads.
constexpr int32_t kScreenClubWait = 18;
// Frames after a screen's start at which its picture is taken (its fade-in is over).
constexpr int64_t kSettledFrames = 40;

struct StopRecord {
    int32_t scene;
    int32_t screen;
    int64_t enteredMs;  // steady clock, shared by the forked processes
};

struct Report {
    int32_t started;
    int32_t walked;  // the match was played and the screen after it reached
    int32_t stopCount;
    StopRecord stops[kMaxStops];
    char failure[160];
};

// One way through the result menu: what each cabinet (1 makes the room, 2 chooses it) does
// there. Cabinet 2 drops its pieces and loses; cabinet 1 lets them fall.
struct Row {
    const char* tag;
    bool saves[2];    // saves the replay before it leaves
    bool idle[2];     // presses nothing on the result menu
    uint32_t labLine; // the lab's line between the cabinets, ms each way (0: each cabinet's own)
};

const Row kRows[] = {
    {"owner_leaves_other_saves", {false, true}, {false, false}, 0},
    {"nobody_chooses", {false, false}, {true, true}, 0},
    {"both_leave_far_apart", {false, false}, {false, false}, kFarLineMs},
};

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where a cabinet stands once it has left the match: a menu screen, or the network error.
// (A menu scene shows no screen on its first frame.)
bool isPlace(int32_t scene, int32_t screen)
{
    return scene != SceneId::Match2P && (screen >= 0 || scene == SceneId::NetworkError);
}

// The first place after the match scene (its stop's index), or -1.
int afterMatch(const Report& report)
{
    bool matched = false;
    for (int i = 0; i < report.stopCount; ++i) {
        if (report.stops[i].scene == SceneId::Match2P) matched = true;
        else if (matched && isPlace(report.stops[i].scene, report.stops[i].screen)) return i;
    }
    return -1;
}

// One cabinet: walk the club road through the match to the first screen after it, then stay
// (pressing nothing) until the other cabinet is through too, so that neither leaves the line
// while the other still needs it.
bool walkCabinet(int fd, const std::string& folder, const Row& row, int number, const std::string& walked,
                 const std::string& otherWalked)
{
    Report report{};
    if (!row.labLine) sysSocketTestDelayDatagrams(kLineDelayMs);
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.area = OnlineRoadWalker::Area::Club;
    options.makeRoom = number == 1;
    options.saveReplay = row.saves[number - 1];
    options.resultMenuIdle = row.idle[number - 1];
    // The owner leaves only once the member has had ten seconds of the menu to ask for its
    // replay: on a loaded machine the member's menu can open seconds after the owner's, and a
    // choice that comes first is followed.
    if (number == 1 && row.saves[1]) options.resultMenuWaitFrames = 600;
    options.afterMatch = OnlineRoadWalker::Leg::Stay;
    options.seconds = 0;
    options.frames = kWalkFrames;
    options.frameAlarmSeconds = kFrameAlarmSeconds;
    options.log = false;
    options.hands = number == 2 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    // Pictures (in build/online_road/): the result menu as it opens its countdown and as the
    // countdown shows 0, and the place each cabinet reaches after the match. Only their
    // frames are drawn.
    int pictured = 0;
    int lastSeconds = -1;
    bool matched = false;
    bool placePictured = false;
    const auto menuSeconds = []() {
        const Nubi::Main::Base* match = Nubi::Main::inGameScene;
        const auto* menu = match ? dynamic_cast<const Nubi::PauseMenu*>(match->pauseMenuService) : nullptr;
        const Nubi::PauseMenuFlitmarkScenePlayer* p = menu && menu->openFlag ? menu->mainPlayer() : nullptr;
        return p && p->openState == Nubi::PauseMenuFlitmarkScenePlayer::kOpen ? p->secondsLeft : -1;
    };
    const auto picture = [&](const char* what) {
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = screenReadTopDown(&width, &height);
        char name[128];
        std::snprintf(name, sizeof name, "club_menu_%s_cabinet%d_%d_%s.png", row.tag, number, pictured++, what);
        screenPngWrite(std::filesystem::current_path().string() + "/online_road/" + name, width, height, pixels);
    };
    // A picture's frame is drawn with the second before it (the match scene's layers come
    // back over a few drawn frames).
    options.drawFrame = [&](int64_t framesThere) {
        const int seconds = menuSeconds();
        return seconds == 29 || seconds == 28 || seconds == 1 || seconds == 0 ||
               (matched && framesThere > kSettledFrames - 20 && framesThere <= kSettledFrames);
    };
    options.afterFrame = [&](int32_t scene, int32_t screen, int64_t framesThere) {
        if (framesThere == 1 && report.stopCount < kMaxStops) report.stops[report.stopCount++] = {scene, screen, nowMs()};
        const int seconds = menuSeconds();
        if (seconds >= 0 && seconds != lastSeconds && (seconds == 28 || seconds == 0))
            picture(seconds ? "result_menu" : "result_menu_at_0");
        lastSeconds = seconds;
        if (scene == SceneId::Match2P) matched = true;
        else if (matched && framesThere == kSettledFrames && isPlace(scene, screen)) {
            picture("after_the_match");
            placePictured = true;
        }
    };
    KestoManager::setLinkPauses(support::shortLinkPauses());
    // Over the lab's line the game keeps its own pace, so that the line's milliseconds are the
    // game's too (at twice the pace the link would measure each wait twice as long).
    options.speed = row.labLine ? 1 : support::kRoadSpeed;
    OnlineRoadWalker walker(options);
    report.started = walker.start() ? 1 : 0;
    if (report.started) {
        bool through = false;
        report.walked = walker.walkUntil([&](const OnlineRoadWalker& w) {
            if (!through && w.matchesPlayed() >= 1 && afterMatch(report) >= 0 && placePictured) {
                through = true;
                std::ofstream(walked).put('1');
            }
            return through && std::filesystem::exists(otherWalked);
        });
    }
    std::ofstream(walked).put('1');
    std::snprintf(report.failure, sizeof report.failure, "%s", walker.failure().c_str());
    return support::writeReport(fd, &report, sizeof report);
}

// Replays in use in a cabinet's replay library file: after a 16-byte file header the
// library's image, whose index of 101 records of 368 bytes starts at 8; a record in use
// starts with "PREP". 0 when there is no file (nothing was ever saved).
int savedReplays(const std::string& folder)
{
    std::ifstream in(folder + "/replay_library.bin", std::ios::binary);
    if (!in) return 0;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int used = 0;
    for (size_t slot = 0; slot < 101; ++slot) {
        const size_t at = 16 + 8 + 368 * slot;
        if (at + 4 <= bytes.size() && bytes.compare(at, 4, "PREP") == 0) ++used;
    }
    return used;
}

std::string listed(const Report& report)
{
    std::string out;
    const int64_t t0 = report.stopCount ? report.stops[0].enteredMs : 0;
    for (int i = 0; i < report.stopCount; ++i) {
        char text[48];
        std::snprintf(text, sizeof text, " %d/%d@%.1f", int(report.stops[i].scene), int(report.stops[i].screen),
                      double(report.stops[i].enteredMs - t0) / 1000.0);
        out += text;
    }
    return out;
}

struct Walk {
    std::unique_ptr<support::OnlineLabServices> lab;
    support::ForkedChild children[2];
    std::string folders[2];
    std::string failure;
};

void startWalk(const Row& row, Walk& walk)
{
    const std::string root = std::filesystem::current_path().string() + "/online_road_cabinets/club_menu_" + row.tag;
    std::filesystem::create_directories(std::filesystem::current_path() / "online_road");
    walk.lab = std::make_unique<support::OnlineLabServices>();
    if (!walk.lab->startWithCabinets(root, walk.folders)) {
        walk.failure = walk.lab->failure();
        return;
    }
    if (row.labLine) walk.lab->setLine(row.labLine, 0);
    const std::string marks[2] = {root + "/walked1", root + "/walked2"};
    for (int i = 0; i < 2; ++i) {
        const std::string folder = walk.folders[i];
        const std::string own = marks[i], other = marks[1 - i];
        walk.children[i] = support::forkChild(-1, kAlarmSeconds, [&row, i, folder, own, other](int fd) {
            return walkCabinet(fd, folder, row, i + 1, own, other);
        });
        if (walk.children[i].pid <= 0) {
            walk.failure = "no process for cabinet " + std::to_string(i + 1);
            return;
        }
    }
}

class ClubResultMenuTest : public ::testing::TestWithParam<Row> {};

INSTANTIATE_TEST_SUITE_P(Ways, ClubResultMenuTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_P(ClubResultMenuTest, OverADelayedLineBothCabinetsLeaveTheResultMenuForOnePlace)
{
    const Row& row = GetParam();
    Walk walk;
    startWalk(row, walk);
    Report reports[2]{};
    bool collected[2] = {};
    for (int i = 0; i < 2; ++i)
        if (walk.children[i].pid > 0) collected[i] = support::collectReport(walk.children[i], reports[i], kAlarmSeconds + 10);
    if (walk.lab) walk.lab->stop();
    ASSERT_TRUE(walk.failure.empty()) << walk.failure;
    for (int i = 0; i < 2; ++i)
        if (!collected[i]) ADD_FAILURE() << "cabinet " << i + 1 << " gave no report: " << support::describeEnd(walk.children[i]);
    if (!collected[0] || !collected[1]) return;
    // The match went over the lab's line, not round it through the relay.
    if (row.labLine) {
        EXPECT_GT(walk.lab->lineForwarded(), 1000u) << "datagrams the line carried";
    }
    int after[2];
    bool left = true;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]) + " " + reports[i].failure);
        EXPECT_TRUE(reports[i].started) << "no window or device for the cabinet";
        EXPECT_TRUE(reports[i].walked);
        after[i] = afterMatch(reports[i]);
        EXPECT_GE(after[i], 0) << "the match was never left";
        EXPECT_EQ(savedReplays(walk.folders[i]), row.saves[i] ? 1 : 0) << "replays saved";
        if (after[i] < 0) {
            left = false;
            continue;
        }
        // Back to the club room's wait, and not through the network error.
        EXPECT_EQ(reports[i].stops[after[i]].scene, SceneId::MenuScreen22);
        EXPECT_EQ(reports[i].stops[after[i]].screen, kScreenClubWait);
    }
    if (!left) return;
    // One place for both, reached within moments of each other: neither is left waiting for
    // the other there.
    const StopRecord& a = reports[0].stops[after[0]];
    const StopRecord& b = reports[1].stops[after[1]];
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.screen, b.screen);
    EXPECT_LT(std::abs(a.enteredMs - b.enteredMs), 10000) << "ms between the two leaving the match";
}

} // namespace
} // namespace club_result_menu_test
