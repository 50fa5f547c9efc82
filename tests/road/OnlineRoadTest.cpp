// ctest shards: 2
// The online road with two whole games: the lab's servers (game server, link server, relay)
// run in the test process, and each cabinet is the whole game in a forked process of its own
// with its own data folder, its buttons pressed by the road walker. From the main menu both
// go online, open the league (and search) or the club area (one makes a room, the other
// chooses one), meet in the standby room, ready, count down and go on through character
// select into the match, which one side loses quickly (its pieces dropped straight down)
// while the other lets them fall; both play it to its end, save the replay from the result
// menu and go back to the online top. On the first league road and the classic club road one
// cabinet then walks my data (the records, the saved replay watched from the library, the
// sound test, a value saved on the option and player screens) and leaves for the main menu
// through the disconnect question. Each cabinet keeps a picture of every screen it passes in
// build/online_road/ and fails on any asset lookup that misses.

#include "online/KestoManager.h"
#include "platform/AssetReport.h"
#include "runtime/SceneId.h"
#include "menu/MainMenuSeq.h"
#include "online/MatchSettings.h"
#include "runtime/PlayerSaveFile.h"
#include "runtime/PlayerTable.h"
#include "runtime/SaveFile.h"

#include "support/AssetLookupLog.h"
#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/ScreenPng.h"
#include "support/RoadSpeed.h"
#include "support/ShortLinkPauses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace online_road_test {
namespace {

using support::OnlineRoadWalker;

constexpr int kMaxStops = 64;
// Frames after a screen's start at which its picture is taken (its fade-in is over).
constexpr int64_t kSettledFrames = 40;
constexpr int kMaxGames = 8;
// The walk's bound in the game's own frames: 200 seconds at its pace, about twice what the
// longest road (my data walked after the match) takes. A loaded machine runs the frames late
// and never catches them up, so with the five roads side by side in one process a bound in
// seconds ran out on roads still making their way; frames count the game's progress.
constexpr int64_t kWalkFrames = 200 * 60;
// A frame that has not ended this long after the one before it (or the cabinet's start, before
// the first frame) is a hang: the cabinet's alarm ends it, and its report never comes.
constexpr unsigned kFrameAlarmSeconds = 120;

struct StopRecord {
    int32_t scene;
    int32_t screen;
    int64_t enteredMs;  // steady clock, shared by the forked processes
};

struct Report {
    int32_t started;
    int32_t walked;   // the match was played and the lobby reached after it
    int32_t rule;     // the match's rule family (0 Blaze, 1 classic)
    int32_t games;
    int64_t frames;   // the walk's frames
    uint64_t hashes[kMaxGames];
    int32_t winners[kMaxGames];
    int32_t stopCount;
    StopRecord stops[kMaxStops];
    int32_t misses;
    char failure[160];
    // The cabinet that walks my data after the match (on the roads that walk it): the leg's
    // end reached and what it saw.
    int32_t mydataWalked;
    support::OnlineRoadMydataLeg::Findings mydata;
    char mydataFailure[96];
};

// The cabinet (1 or 2) that walks my data after the match, on the roads that walk it, and
// leaves the online top for the main menu; the other stops in the lobby.
constexpr int kMydataCabinet = 1;
// The my-data menu and its screens.
constexpr int32_t kScreenMydata = 4;
constexpr int32_t kScreenPlayer = 5;
constexpr int32_t kScreenRecords = 6;
constexpr int32_t kScreenOptions = 7;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string pictureFolder()
{
    return std::filesystem::current_path().string() + "/online_road/";
}

// One road of the table: the area, the club's rule, the league's rule setting (-1 as it
// stands), the cabinet (1 or 2) that makes the club room (0 none), each cabinet's screens
// between the online top and the standby room, the standby room, the end screen it leaves by,
// the match's rule family (-1 each: either rule), whether my data is walked after it, and the
// lab's line between the cabinets in ms each way (0: the loopback as it is).
struct Road {
    const char* tag;
    OnlineRoadWalker::Area area;
    int32_t rule;
    int32_t leagueRules;
    int32_t maker;
    int32_t before[2][4];
    int32_t standby;
    int32_t end;
    int32_t family;
    bool mydata;
    uint32_t labLine = 0;
};

// One cabinet: walk the road through the match to the first screen after it, keeping a
// picture of each screen, and report where it went and the games it played. Its marker file
// `walked` is written once it is through; it stays on the line until the other's `otherWalked`
// exists: a peer gone while the link of the finished match still stands (its result menu, my
// data's walk) ends the walker's session in the network error scene.
bool walkCabinet(int fd, const std::string& folder, const std::string& tag, const Road& road, int number,
                 const std::string& walked, const std::string& otherWalked)
{
    Report report{};
    AssetLookupLog log;
    assetLookupRecorder = &log;
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.area = road.area;
    options.rule = road.rule;
    options.leagueRules = road.leagueRules;
    options.makeRoom = road.maker == number;
    options.seconds = 0;
    options.frames = kWalkFrames;
    options.frameAlarmSeconds = kFrameAlarmSeconds;
    options.log = false;
    // Cabinet 2 drops its pieces and loses; cabinet 1 lets them fall.
    options.hands = number == 2 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    // Both leave the match for the online top (whichever leads the result menu), where my
    // data is walked from.
    options.leaveToOnlineTop = true;
    const bool walksMydata = road.mydata && number == kMydataCabinet;
    options.afterMatch = walksMydata ? OnlineRoadWalker::Leg::MyData : OnlineRoadWalker::Leg::Stay;
    int pictures = 0;
    int64_t settled = 0;
    // Only the pictures' frames are drawn: two whole games on a software renderer would
    // otherwise take most of a small machine.
    options.drawFrame = [](int64_t framesThere) { return framesThere == kSettledFrames; };
    options.afterFrame = [&](int32_t scene, int32_t screen, int64_t framesThere) {
        settled = framesThere;
        if (scene == SceneId::Match2P) report.rule = matchSettings.rule;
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
    // The links pause only as briefly as the road allows (in this cabinet's process): the walk
    // checks where the cabinets go, not how long their links wait.
    KestoManager::setLinkPauses(support::shortLinkPauses());
    // Over the lab's line the game keeps its own pace, so that the line's milliseconds are the
    // game's too (at twice the pace the link would measure each wait twice as long).
    options.speed = road.labLine ? 1 : support::kRoadSpeed;
    OnlineRoadWalker walker(options);
    report.started = walker.start() ? 1 : 0;
    if (report.started) {
        // Past the match, until the screen after it has had its picture taken (and my data
        // walked), then on the line until the other cabinet is through too.
        bool through = false;
        report.walked = walker.walkUntil([&](const OnlineRoadWalker& w) {
            if (!through && w.matchesPlayed() >= 1 && w.where().scene != SceneId::Match2P &&
                settled > kSettledFrames && (!walksMydata || w.mydataLeg()->done())) {
                through = true;
                std::ofstream(walked).put('1');
            }
            return through && std::filesystem::exists(otherWalked);
        });
        if (const support::OnlineRoadMydataLeg* leg = walker.mydataLeg()) {
            report.mydataWalked = leg->done() ? 1 : 0;
            report.mydata = leg->findings();
            std::snprintf(report.mydataFailure, sizeof report.mydataFailure, "%s", leg->failure().c_str());
        }
    }
    // Through or not, the other cabinet waits no longer.
    std::ofstream(walked).put('1');
    report.games = int32_t(walker.gameHashes().size());
    report.frames = walker.frames();
    for (int g = 0; g < report.games && g < kMaxGames; ++g) {
        report.hashes[g] = walker.gameHashes()[g];
        report.winners[g] = walker.gameWinners()[g];
    }
    std::snprintf(report.failure, sizeof report.failure, "%s", walker.failure().c_str());
    report.misses = int32_t(log.misses().size());
    if (!log.misses().empty()) std::fprintf(stderr, "%s misses:\n%s", tag.c_str(), log.listedMisses().c_str());
    assetLookupRecorder = nullptr;
    return support::writeReport(fd, &report, sizeof report);
}

// Replays in use in a cabinet's replay library file: after a 16-byte file header the
// library's image, whose index of 101 records of 368 bytes starts at 8; a record in use
// starts with "PREP". -1 when the file cannot be read.
int savedReplays(const std::string& folder)
{
    std::ifstream in(folder + "/replay_library.bin", std::ios::binary);
    if (!in) return -1;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int used = 0;
    for (size_t slot = 0; slot < 101; ++slot) {
        const size_t at = 16 + 8 + 368 * slot;
        if (at + 4 <= bytes.size() && bytes.compare(at, 4, "PREP") == 0) ++used;
    }
    return used;
}

// The network section of the player's save file in a cabinet's data folder, as the game's
// loader reads it back; false when the file is missing or not intact.
bool savedNet(const std::string& folder, PlayerSaveNet& net)
{
    std::vector<uint8_t> payload;
    if (SaveFile::read(folder + "/" + PlayerSaveFile::kFileName, PlayerSaveFile::kMagic, PlayerSaveFile::kFormat,
                       PlayerSaveFile::kPayloadSize + 4096, payload) != SaveFile::Status::Intact ||
        payload.size() < PlayerTableEntry::kNameUnits * 2)
        return false;
    char16_t name[PlayerTableEntry::kNameUnits] = {};
    for (int i = 0; i < PlayerTableEntry::kNameUnits; ++i) name[i] = char16_t(payload[2 * i] | payload[2 * i + 1] << 8);
    static PlayerTableEntry entry;
    if (!PlayerSaveFile::decodePayload(payload.data(), payload.size(), name, &entry, nullptr)) return false;
    net = entry.net;
    return true;
}

// The index of the first stop at (scene, screen), or -1.
int find(const Report& report, int32_t scene, int32_t screen)
{
    for (int i = 0; i < report.stopCount; ++i)
        if (report.stops[i].scene == scene && report.stops[i].screen == screen) return i;
    return -1;
}

// The index of the first stop after `from` at menu screen `screen` (in whichever menu scene)
// or, with screen -1, in scene `scene`; -1 when none.
int findAfter(const Report& report, int from, int32_t scene, int32_t screen)
{
    for (int i = from + 1; i < report.stopCount; ++i) {
        const StopRecord& stop = report.stops[i];
        if (screen >= 0 ? stop.screen == screen : stop.scene == scene) return i;
    }
    return -1;
}

// The my-data leg of the cabinet that walked it: its screens in order after the match, the
// records page counting the match, the saved replay listed, played to its end and its row
// found again, a tune of the sound test playing, both saves landing in the save file, and
// the main menu at the end through the disconnect question.
void checkMydataLeg(const Report& report, int matchAt, int savedReplayCount, bool won, bool rated)
{
    const support::OnlineRoadMydataLeg::Findings& m = report.mydata;
    std::fprintf(stderr,
                 "my data: records %d/%d rating %d; library %d, row %d/%d, back %d/%d; replay kind %d in %d "
                 "frames; tune %d on slot %d, player state %d\n",
                 m.recordsWins, m.recordsMatches, m.recordsRating, m.libraryCount, m.rowCursor, m.rowTop,
                 m.backCursor, m.backTop, m.replayMatchKind, m.replayFrames, m.soundChosen, m.soundPrepared,
                 m.soundStatus);
    EXPECT_TRUE(report.mydataWalked) << report.mydataFailure;
    int at = matchAt;
    const auto next = [&](int32_t scene, int32_t screen, const char* what) {
        const int found = findAfter(report, at, scene, screen);
        EXPECT_GT(found, at) << what;
        if (found > at) at = found;
    };
    next(-1, MainMenuSeq::kScreenOnlineTop, "the online top");
    next(-1, kScreenMydata, "my data");
    next(-1, kScreenRecords, "the records");
    next(-1, kScreenMydata, "my data after the records");
    next(-1, MainMenuSeq::kScreenViewing, "the viewing screen");
    next(SceneId::Match2P, -1, "the replay's match scene");
    next(-1, MainMenuSeq::kScreenViewing, "the viewing screen after the replay");
    next(-1, kScreenOptions, "the options");
    next(-1, kScreenPlayer, "the player screen");
    next(-1, MainMenuSeq::kScreenOnlineTop, "the online top after my data");
    next(-1, MainMenuSeq::kScreenMainMenu, "the main menu");
    EXPECT_EQ(at, report.stopCount - 1) << "the main menu is the last stop";
    if (at >= 0) { EXPECT_EQ(report.stops[at].scene, SceneId::MainMenu); }

    // One rated match played from a fresh save, won by the cabinet that let its pieces fall;
    // a club match leaves the rated counts and the rating as they were.
    EXPECT_EQ(m.recordsMatches, rated ? 1 : 0);
    EXPECT_EQ(m.recordsWins, rated && won ? 1 : 0);
    EXPECT_EQ(m.recordsRating, rated ? (won ? 2018 : 1982) : 2000);
    EXPECT_GE(m.recordsTextsShown, 1);
    // The library lists what the result menu saved; the newest is the first row.
    EXPECT_EQ(m.libraryCount, savedReplayCount);
    EXPECT_EQ(m.rowCursor, 0);
    EXPECT_EQ(m.rowTop, 0);
    EXPECT_EQ(m.replayMatchKind, MatchKind::Replay);
    EXPECT_TRUE(m.replayEnded);
    // Back on the row it was watched from, the focus in the list.
    EXPECT_EQ(m.backCount, m.libraryCount);
    EXPECT_EQ(m.backCursor, m.rowCursor);
    EXPECT_EQ(m.backTop, m.rowTop);
    EXPECT_TRUE(m.backInList);
    // The sound test's tune is the one stream slot 0 plays.
    EXPECT_GE(m.soundChosen, 0);
    EXPECT_EQ(m.soundPrepared, m.soundChosen);
    EXPECT_TRUE(m.soundStarted);
    EXPECT_TRUE(m.soundStatus == 1 || m.soundStatus == 2) << "player state " << m.soundStatus;
    // Options, then the player screen: saved, and the save file holds the change.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(m.savedNotice[i]) << "screen " << i;
        EXPECT_NE(m.saveAfter[i], 0u) << "screen " << i;
        EXPECT_NE(m.saveAfter[i], m.saveBefore[i]) << "screen " << i;
    }
    EXPECT_TRUE(m.disconnectAsked);
}

// The cabinet's stops as scene/screen@seconds from its first stop.
std::string listed(const Report& report)
{
    std::string out;
    for (int i = 0; i < report.stopCount; ++i) {
        char stop[48];
        std::snprintf(stop, sizeof stop, " %d/%d@%.1f", int(report.stops[i].scene), int(report.stops[i].screen),
                      double(report.stops[i].enteredMs - report.stops[0].enteredMs) / 1000.0);
        out += stop;
    }
    return out;
}

// League: the league screen and its wait (the wait goes back to the league's id before the
// standby room is pushed); as it stands both families are allowed and the host's draw decides,
// with one family set on both cabinets (the league's rule setting) the match plays that one.
// Club: the pre-screen where the rule is chosen and the room list; one cabinet makes a room
// there (room making), the other chooses from the list; both wait in the club wait and meet
// in the club standby. Families: 0 Blaze, 1 classic; the end screens 10 classic, 11 Blaze.
// My data is walked after one league road and one club road. One league road is played over
// the lab's line at 150 ms each way, as a player far from the other has it.
constexpr OnlineRoadWalker::Area League = OnlineRoadWalker::Area::League;
constexpr OnlineRoadWalker::Area Club = OnlineRoadWalker::Area::Club;
const Road kRoads[] = {
    {"league", League, 1, -1, 0, {{12, 17, -1, -1}, {12, 17, -1, -1}}, 19, -1, -1, true},
    {"league_classic", League, 1, 1, 0, {{12, 17, -1, -1}, {12, 17, -1, -1}}, 19, 10, 1, false},
    {"league_blaze", League, 1, 2, 0, {{12, 17, -1, -1}, {12, 17, -1, -1}}, 19, 11, 0, false},
    {"league_far_apart", League, 1, 1, 0, {{12, 17, -1, -1}, {12, 17, -1, -1}}, 19, 10, 1, false, 150},
    {"club_classic", Club, 1, -1, 1, {{15, 13, 16, 18}, {15, 13, 18, -1}}, 20, 10, 1, true},
    {"club_blaze", Club, 0, -1, 2, {{15, 13, 18, -1}, {15, 13, 16, 18}}, 20, 11, 0, false},
};

// One row's walk: the lab's servers and the two cabinets, with what kept it from starting.
struct RoadWalk {
    std::unique_ptr<support::OnlineLabServices> lab;
    std::string folders[2];
    support::ForkedChild children[2];
    std::string failure;
};

std::map<std::string, RoadWalk>& roadWalks()
{
    static std::map<std::string, RoadWalk> walks;
    return walks;
}

void startWalk(const Road& road, RoadWalk& walk)
{
    const std::string root = std::filesystem::current_path().string() + "/online_road_cabinets/" + road.tag;
    walk.lab = std::make_unique<support::OnlineLabServices>();
    if (!walk.lab->startWithCabinets(root, walk.folders)) {
        walk.failure = walk.lab->failure();
        return;
    }
    if (road.labLine) walk.lab->setLine(road.labLine, 0);
    for (int i = 1; i <= 2; ++i) std::filesystem::remove(root + "/walked" + std::to_string(i));
    for (int i = 0; i < 2; ++i) {
        const std::string tag = road.tag + std::to_string(i + 1);
        const std::string folder = walk.folders[i];
        // Each cabinet's marker that it is through.
        const std::string walked = root + "/walked" + std::to_string(i + 1);
        const std::string otherWalked = root + "/walked" + std::to_string(2 - i);
        walk.children[i] = support::forkChild(-1, kFrameAlarmSeconds, [&road, i, tag, folder, walked, otherWalked](int fd) {
            return walkCabinet(fd, folder, tag, road, i + 1, walked, otherWalked);
        });
        if (walk.children[i].pid <= 0) {
            walk.failure = "no process for cabinet " + std::to_string(i + 1);
            return;
        }
    }
}

// Each row is two paced games that mostly wait out the game's own time: the rows this
// process runs (its filter and shard) walk side by side, all started at its first row, so
// that they hold a test slot of the suite once rather than once a row.
void startSelectedWalks()
{
    static bool started = false;
    if (started) return;
    started = true;
    std::filesystem::create_directories(pictureFolder());
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    for (int t = 0; suite && t < suite->total_test_count(); ++t) {
        const ::testing::TestInfo* info = suite->GetTestInfo(t);
        const std::string name = info->name();
        for (const Road& road : kRoads) {
            const std::string suffix = std::string("/") + road.tag;
            if (info->should_run() && name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                startWalk(road, roadWalks()[road.tag]);
        }
    }
}

class OnlineRoadTest : public ::testing::TestWithParam<Road> {};

INSTANTIATE_TEST_SUITE_P(Roads, OnlineRoadTest, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_P(OnlineRoadTest, TwoCabinetsMeetPlayTheMatchToItsEndAndGoBackToTheLobby)
{
    const Road& road = GetParam();
    startSelectedWalks();
    RoadWalk& walk = roadWalks()[road.tag];
    Report reports[2]{};
    bool collected[2] = {};
    // The cabinets bound themselves (frames, and the alarm of a frame that hangs).
    for (int i = 0; i < 2; ++i)
        collected[i] = support::collectReport(walk.children[i], reports[i], support::kUntilChildEnds);
    if (walk.lab) walk.lab->stop();
    ASSERT_TRUE(walk.failure.empty()) << walk.failure;
    const std::string* folders = walk.folders;
    // The match went over the lab's line, not round it through the relay.
    if (road.labLine) {
        EXPECT_GT(walk.lab->lineForwarded(), 1000u) << "datagrams the line carried";
    }

    int standbyAt[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + " (" + std::to_string(reports[i].frames) +
                     " frames):" + listed(reports[i]) + " " + reports[i].failure);
        ASSERT_TRUE(collected[i]) << "the cabinet gave no report: " << support::describeEnd(walk.children[i]);
        ASSERT_TRUE(reports[i].started) << "no window or device for the cabinet";
        EXPECT_TRUE(reports[i].walked);
        EXPECT_EQ(reports[i].misses, 0);
        // The road in order: main menu, online top, the area's screens, the standby room, the
        // end for character select, character select, the match.
        int at = find(reports[i], SceneId::MainMenu, MainMenuSeq::kScreenMainMenu);
        EXPECT_GE(at, 0);
        const auto next = [&](int32_t scene, int32_t screen) {
            const int found = find(reports[i], scene, screen);
            EXPECT_GT(found, at) << "scene " << scene << " screen " << screen;
            at = found;
        };
        next(SceneId::MainMenu, MainMenuSeq::kScreenOnlineTop);
        for (int32_t screen : road.before[i])
            if (screen >= 0) next(SceneId::MainMenu, screen);
        next(SceneId::MainMenu, road.standby);
        standbyAt[i] = at;
        if (at >= 0 && at + 1 < reports[i].stopCount) {
            const int32_t end = reports[i].stops[at + 1].screen;
            if (road.end >= 0) EXPECT_EQ(end, road.end);
            else EXPECT_TRUE(end == MainMenuSeq::kScreenEndClassic || end == MainMenuSeq::kScreenEndBlaze) << end;
        }
        next(SceneId::CharacterSelect, -1);
        next(SceneId::Match2P, -1);
        // The match hands back to the lobby on the open connection.
        if (at >= 0 && at + 1 < reports[i].stopCount) {
            const int32_t after = reports[i].stops[at + 1].scene;
            EXPECT_TRUE(after == SceneId::MenuOnlineTop || after == SceneId::MenuScreen21 ||
                        after == SceneId::MenuScreen22) << "after the match: scene " << after;
        }
        // The replay saved from the result menu is in the cabinet's library.
        EXPECT_EQ(savedReplays(folders[i]), 1);
        std::fprintf(stderr, "%s cabinet %d (%lld frames):%s\n", road.tag, i + 1,
                     static_cast<long long>(reports[i].frames), listed(reports[i]).c_str());
        if (road.mydata && i + 1 == kMydataCabinet) checkMydataLeg(reports[i], at, savedReplays(folders[i]), i == 0, road.area == OnlineRoadWalker::Area::League);
        // Nothing on the way was a network error.
        EXPECT_EQ(find(reports[i], SceneId::NetworkError, -1), -1);
    }
    // The same games on both sides, decided for the side that let its pieces fall (cabinet
    // 1): two games to win, no draw, each game's hash alike on both.
    EXPECT_EQ(reports[0].rule, reports[1].rule);
    if (road.family >= 0) {
        EXPECT_EQ(reports[0].rule, road.family);
    }
    EXPECT_EQ(reports[0].games, 2);
    EXPECT_EQ(reports[1].games, reports[0].games);
    for (int g = 0; g < reports[0].games && g < kMaxGames; ++g) {
        std::fprintf(stderr, "%s game %d: winner team %d/%d, hash %016llx / %016llx\n", road.tag, g + 1,
                     reports[0].winners[g], reports[1].winners[g], static_cast<unsigned long long>(reports[0].hashes[g]),
                     static_cast<unsigned long long>(reports[1].hashes[g]));
        EXPECT_EQ(reports[0].hashes[g], reports[1].hashes[g]) << "game " << g + 1;
        EXPECT_EQ(reports[0].winners[g], reports[1].winners[g]) << "game " << g + 1;
        EXPECT_EQ(reports[0].winners[g], reports[0].winners[0]) << "game " << g + 1;
    }
    // The rated result each cabinet keeps for its player: both started at 2000, so the winner
    // (cabinet 1) has floor((1.05 - 0.5) x 32 + 2000.5) = 2018 and the loser
    // floor((-0.05 - 0.5) x 32 + 2000.5) = 1982, one match each. The lab's players are guests
    // of the online service, so this is the save file's, not the game server's.
    if (road.area == OnlineRoadWalker::Area::League) {
        const uint16_t expected[2] = {2018, 1982};
        for (int i = 0; i < 2; ++i) {
            PlayerSaveNet net{};
            ASSERT_TRUE(savedNet(folders[i], net)) << "cabinet " << i + 1;
            EXPECT_EQ(net.rating, expected[i]) << "cabinet " << i + 1;
            EXPECT_EQ(net.careerMatches, 1) << "cabinet " << i + 1;
            EXPECT_EQ(net.careerWins, i == 0 ? 1 : 0) << "cabinet " << i + 1;
        }
    }
    // Both stood in the standby room at once: each entered it before the other left it.
    if (standbyAt[0] >= 0 && standbyAt[1] >= 0 && standbyAt[0] + 1 < reports[0].stopCount &&
        standbyAt[1] + 1 < reports[1].stopCount) {
        const auto leftAt = [&](int i) { return reports[i].stops[standbyAt[i] + 1].enteredMs; };
        EXPECT_LT(reports[0].stops[standbyAt[0]].enteredMs, leftAt(1));
        EXPECT_LT(reports[1].stops[standbyAt[1]].enteredMs, leftAt(0));
    }
}

} // namespace
} // namespace online_road_test
