// ctest shards: 12
// The club match's result menu between two whole games at a distance: the lab's servers run
// in the test process, each cabinet is the whole game in a forked process of its own, and
// every datagram either cabinet sends is held on a delayed line before it leaves. One cabinet
// makes the club room, the other chooses it; they play the match to its end and meet at the
// result menu, where what one does must not leave the other somewhere else:
// - the room's owner leaves for the club room at once while the other player saves the
//   replay first: the other's replay is saved, and both cabinets end in the club room's wait;
// - nobody chooses: the menu's countdown runs out on both, and both end in the same place;
// - both go back to the club room at once over the lab's own line at 150 ms each way (the
//   delay a player may have at home), where they meet again;
// - the host (the room's owner, which leads the menu) chooses REMATCH and the other presses
//   nothing: both meet in one club standby room again, the same two members, and play a
//   second match there;
// - the host chooses RETRY and the other presses nothing: both play a new match in the same
//   scene, on the same link;
// - the other chooses REMATCH as soon as his menu opens, and the host goes back to the club
//   room a few seconds later: the other's choice is only his wish, he stays on his menu
//   until the host has chosen, and both go where the host chose;
// - the other saves the replay and leaves the save's question (or its notice that the replay
//   was saved) standing for half a minute, and the host chooses REMATCH while it stands (and,
//   in the first of the two, presses START in the club standby room as soon as he is there):
//   the other's replay is saved, and both meet in one room and play a second match there;
// - the same START, with the question held until the host's room has waited well past the
//   bound of a wait that nothing answers (in the host's own frames): the host's room counts
//   nothing down alone and keeps its input, the pair is not given up, and once the other
//   comes both count down once, together, and play;
// - the held question or notice with RETRY in place of REMATCH: the host waits for him,
//   his replay is saved, and both play the new match in the same scene; a question held
//   past the host's wait: the host gives the link up, the other's replay is saved, and both
//   end in the club room's wait.
// Wherever the host chooses, the other cabinet leaves the match no sooner than the host.
// Most of each walk is the game's own time: the club room's and character select's
// countdowns, the match (the losing cabinet drops its pieces) and the menu's countdown; the
// far row runs at the game's own pace, about a minute; the rows that play a second match take
// about a minute too, half as long again as the other rows at twice the pace. Each way is a test of its own, run as a ctest shard of its own (a test
// per shard), so that only its two cabinets run at once and the suite places the rows in
// different turns of the online road.

#include "lobby/InternetClubStandByTask.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "menu/MainMenuSeq.h"
#include "online/KestoManager.h"
#include "online/MatchingInet_Win.h"
#include "online/NetworkManager.h"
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
#include <vector>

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
// The club room's wait, where the result menu's way back to the club leads, and the club
// standby room the wait hands a meeting to.
constexpr int32_t kScreenClubWait = 18;
constexpr int32_t kScreenClubStandby = 20;
// Result menu items a row chooses.
constexpr int kItemRetry = 1;
constexpr int kItemRematch = 17;
constexpr int kMaxRooms = 4;
constexpr int kMaxGames = 16;
// Frames after a screen's start at which its picture is taken (its fade-in is over).
constexpr int64_t kSettledFrames = 40;
constexpr int64_t kRoomPictureFrames = 150;
// The frames a save's window is held: longer than the lock-step waits for a silent peer (600)
// and than the menu's 30-second countdown, which runs on under the save.
constexpr int kSaveHoldFrames = 1900;
// A question held past the 3600 frames the host's RETRY waits for the other cabinet.
constexpr int kOutlastRetryWaitFrames = 4200;
// A bound on the frames from answering the save's held window to the club room's wait: the
// rest of the save (the writing, its notice), the menu coming back and taking the host's
// choice, and the way out. Well under the menu's own 30-second countdown.
constexpr int64_t kFollowFrames = 1200;
// Frames the host's room waits after its START before the other cabinet answers its save's
// question in the row that holds it past the room's bound of an unanswered wait.
constexpr int64_t kPastRoomBoundFrames = InternetClubStandByTask::kWaitBoundFrames + 1200;
// The club standby room's countdown shows 5 to 0, 60 frames each, then goes (a few frames
// more for the frame it goes on).
constexpr int64_t kCountdownFrames = 6 * 60 + 6;

struct StopRecord {
    int32_t scene;
    int32_t screen;
    int64_t enteredMs;  // steady clock, shared by the forked processes
    int64_t frames;     // frames it was shown
    int64_t atFrame;    // the cabinet's own frame it was entered on
};

// A club standby room as a cabinet entered it: its members' profiles, by slot (the lab's
// cabinets share a name, so the whole profile tells them apart), and its link.
struct Room {
    uint64_t profile[2];  // a hash of each slot's profile, 0 for a slot with none
    int32_t localIndex;
    int32_t keptLink;     // the room stands on the link a match kept
};

struct Report {
    int32_t started;
    int32_t walked;  // the match was played and the screen after it reached
    int32_t stopCount;
    StopRecord stops[kMaxStops];
    int32_t host;         // the cabinet led the first match (the link's host)
    int32_t resultMenus;  // result menus met
    int32_t roomCount;    // club standby rooms entered
    Room rooms[kMaxRooms];
    int32_t gameCount;
    uint64_t games[kMaxGames];    // each game's hash, as both sides must agree on it
    int64_t startPressedMs;       // START pressed in a club standby room after a match (0: never)
    int64_t holdEndedAt;          // the frame the cabinet answered a save's window it held (0: none)
    // In the club standby room after a match: the countdowns begun, the longest one stood
    // (one that runs out and stands at 00 stands longer), and the frames of the wait after
    // START (no countdown shown) with input shut.
    int32_t countdownsAgain;
    int64_t longestCountdownFrames;
    int64_t startWaitShutFrames;
    int64_t startWaitedFrames;    // frames the host's START had waited when the other answered
    int64_t playAgainAt;          // the frame a game first ran after the first result menu (0: never)
    char failure[160];
};

// Where the two play a second match after the first one's menu: nowhere (both are back in
// the club room's wait), in the club standby room they meet in again (REMATCH), or in the
// same match scene (RETRY).
enum class Again { No, InTheRoom, InTheScene };

// One way through the result menu: what each cabinet (1 makes the room, 2 chooses it) does
// there. Cabinet 2 drops its pieces and loses; cabinet 1 lets them fall.
struct Row {
    const char* tag;
    bool saves[2];      // saves the replay before it leaves
    bool idle[2];       // presses nothing on the result menu
    uint32_t labLine;   // the lab's line between the cabinets, ms each way (0: each cabinet's own)
    int item[2];        // the item chosen on the first match's menu (0: back to the club room)
    int waitFrames[2];  // frames the menu has been open before the cabinet chooses
    Again again;
    // Frames cabinet 2 leaves its save's question, or its notice that the replay was saved,
    // unanswered; the host chooses only once cabinet 2 holds it.
    int questionHold = 0;
    int noticeHold = 0;
    // The host presses START in the club standby room after the first match at once.
    bool startAgain = false;
    // Cabinet 2 holds its save's question on until the host's room has waited
    // kPastRoomBoundFrames after START (or has left without a match).
    bool holdPastRoomBound = false;
};

// In the first row the owner leaves only once the member has had ten seconds of the menu to
// ask for its replay: on a loaded machine the member's menu can open seconds after the owner's, and a
// choice that comes first is followed.
const Row kRows[] = {
    {"owner_leaves_other_saves", {false, true}, {false, false}, 0, {0, 0}, {600, 0}, Again::No},
    {"nobody_chooses", {false, false}, {true, true}, 0, {0, 0}, {0, 0}, Again::No},
    {"both_leave_far_apart", {false, false}, {false, false}, kFarLineMs, {0, 0}, {0, 0}, Again::No},
    {"host_rematch", {false, false}, {false, true}, 0, {kItemRematch, 0}, {0, 0}, Again::InTheRoom},
    {"host_retry", {false, false}, {false, true}, 0, {kItemRetry, 0}, {0, 0}, Again::InTheScene},
    {"guest_rematch_host_leaves", {false, false}, {false, false}, 0, {0, kItemRematch}, {600, 0}, Again::No},
    {"guest_holds_save_question_host_rematch_start", {false, true}, {false, false}, 0, {kItemRematch, 0}, {0, 0},
     Again::InTheRoom, kSaveHoldFrames, 0, true},
    {"guest_holds_saved_notice_host_rematch", {false, true}, {false, false}, 0, {kItemRematch, 0}, {0, 0},
     Again::InTheRoom, 0, kSaveHoldFrames},
    {"guest_holds_save_question_past_room_bound_host_start", {false, true}, {false, false}, 0, {kItemRematch, 0},
     {0, 0}, Again::InTheRoom, kSaveHoldFrames, 0, true, true},
    {"guest_holds_save_question_host_retry", {false, true}, {false, false}, 0, {kItemRetry, 0}, {0, 0},
     Again::InTheScene, kSaveHoldFrames},
    {"guest_holds_saved_notice_host_retry", {false, true}, {false, false}, 0, {kItemRetry, 0}, {0, 0},
     Again::InTheScene, 0, kSaveHoldFrames},
    {"guest_outholds_host_retry_wait", {false, true}, {false, false}, 0, {kItemRetry, 0}, {0, 0}, Again::No,
     kOutlastRetryWaitFrames},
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

// The first place after the `scenes`-th match scene (its stop's index), or -1.
int afterMatch(const Report& report, int scenes = 1)
{
    int matched = 0;
    for (int i = 0; i < report.stopCount; ++i) {
        if (report.stops[i].scene == SceneId::Match2P) {
            if (i == 0 || report.stops[i - 1].scene != SceneId::Match2P) ++matched;
        } else if (matched == scenes && isPlace(report.stops[i].scene, report.stops[i].screen)) {
            return i;
        }
    }
    return -1;
}

// The matching's two members, by slot, as the club standby room shows them.
void noteRoom(Report& report)
{
    const auto* m = dynamic_cast<const MatchingInet_Win*>(networkManager ? networkManager->matching : nullptr);
    if (!m || report.roomCount >= kMaxRooms) return;
    Room& room = report.rooms[report.roomCount++];
    for (int slot = 0; slot < 2; ++slot) {
        MatchProfile profile;
        room.profile[slot] = 0;
        if (!m->getPeerProfile(slot, profile)) continue;
        uint64_t h = 1469598103934665603ull;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&profile);
        for (size_t i = 0; i < sizeof profile; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
        room.profile[slot] = h;
    }
    room.localIndex = m->getLocalPlayerIndex();
    room.keptLink = m->isLinkKept() ? 1 : 0;
}

// One cabinet: walk the club road through the match to the first screen after it, then stay
// (pressing nothing) until the other cabinet is through too, so that neither leaves the line
// while the other still needs it.
bool walkCabinet(int fd, const std::string& folder, const Row& row, int number, const std::string& walked,
                 const std::string& otherWalked)
{
    Report report{};
    if (!row.labLine) sysSocketTestDelayDatagrams(kLineDelayMs);
    const OnlineRoadWalker* walking = nullptr;
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.area = OnlineRoadWalker::Area::Club;
    options.makeRoom = number == 1;
    options.saveReplay = row.saves[number - 1];
    // A row's save is that of the first match; later ones take the way out at once.
    options.saveReplayMatches = 1;
    options.resultMenuIdle = row.idle[number - 1];
    options.resultMenuWaitFrames = row.waitFrames[number - 1];
    options.resultMenuItem = row.item[number - 1];
    // Cabinet 2 marks that it holds its save's window; the host chooses only then.
    const std::string holdingMark = std::filesystem::path(walked).parent_path() / "holding2";
    // The host marks that its START has waited long enough (or ended); cabinet 2 answers then.
    const std::string startWaitedMark = std::filesystem::path(walked).parent_path() / "start_waited1";
    if (number == 2) {
        options.saveQuestionHoldFrames = row.questionHold;
        options.saveNoticeHoldFrames = row.noticeHold;
        if (row.holdPastRoomBound)
            options.holdSaveQuestionWhile = [startWaitedMark] { return !std::filesystem::exists(startWaitedMark); };
    } else if (row.questionHold || row.noticeHold) {
        options.mayChoose = [holdingMark] { return std::filesystem::exists(holdingMark); };
    }
    options.startInRoomAgain = number == 1 && row.startAgain;
    // REMATCH plays its second match in a scene of its own; RETRY in the first one.
    const int scenes = row.again == Again::InTheRoom ? 2 : 1;
    options.matchScenes = scenes;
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
    bool roomAgain = false;  // in a club standby room entered after a match
    int64_t startWaited = 0;  // frames since START in that room
    int64_t countdownFrames = 0;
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
               (matched && framesThere > kSettledFrames - 20 && framesThere <= kSettledFrames) ||
               (roomAgain && framesThere > kRoomPictureFrames - 20 && framesThere <= kRoomPictureFrames);
    };
    options.afterFrame = [&](int32_t scene, int32_t screen, int64_t framesThere) {
        if (framesThere == 1 && report.stopCount < kMaxStops)
            report.stops[report.stopCount++] = {scene, screen, nowMs(), 0, walking ? walking->frames() : 0};
        if (report.stopCount > 0) report.stops[report.stopCount - 1].frames = framesThere;
        if (framesThere == 1 && screen == kScreenClubStandby) noteRoom(report);
        // The room after a REMATCH is pictured once its panels have filled (in the START row
        // the other cabinet's room counts down meanwhile).
        roomAgain = screen == kScreenClubStandby && report.roomCount >= 2;
        if (roomAgain && framesThere == kRoomPictureFrames) picture("room_again");
        if (matched && screen == kScreenClubStandby && !report.startPressedMs && mainMenuSeq)
            if (auto* room = dynamic_cast<InternetClubStandByTask*>(mainMenuSeq->currentScreen()))
                if (room->startMark != 0) report.startPressedMs = nowMs();
        const auto* room = roomAgain && mainMenuSeq ? dynamic_cast<InternetClubStandByTask*>(mainMenuSeq->currentScreen())
                                                     : nullptr;
        if (room) {
            // The room's countdowns, how long each stands, and its input while START waits.
            if (room->countdownShown && countdownFrames == 0) ++report.countdownsAgain;
            countdownFrames = room->countdownShown ? countdownFrames + 1 : 0;
            if (countdownFrames > report.longestCountdownFrames) report.longestCountdownFrames = countdownFrames;
            using Room = InternetClubStandByTask;
            if (room->roomState >= Room::kStartCountdown && room->roomState <= Room::kAwaitAgreement &&
                !room->countdownShown && !room->inputEnabled)
                ++report.startWaitShutFrames;
        }
        if (number == 1 && row.holdPastRoomBound && report.startPressedMs && !std::filesystem::exists(startWaitedMark) &&
            (++startWaited >= kPastRoomBoundFrames || screen != kScreenClubStandby)) {
            report.startWaitedFrames = startWaited;
            std::ofstream(startWaitedMark).put('1');
        }
        if (framesThere == 1 && scene == SceneId::Match2P && networkManager && networkManager->matching)
            report.host = networkManager->matching->isHost() ? 1 : 0;
        const int seconds = menuSeconds();
        if (seconds >= 0 && seconds != lastSeconds && (seconds == 28 || seconds == 0))
            picture(seconds ? "result_menu" : "result_menu_at_0");
        lastSeconds = seconds;
        if (scene == SceneId::Match2P) {
            // Each match's place after it is pictured.
            matched = true;
            placePictured = false;
        } else if (matched && framesThere == kSettledFrames && isPlace(scene, screen)) {
            picture("after_the_match");
            placePictured = true;
        }
    };
    KestoManager::setLinkPauses(support::shortLinkPauses());
    // Over the lab's line the game keeps its own pace, so that the line's milliseconds are the
    // game's too (at twice the pace the link would measure each wait twice as long).
    options.speed = row.labLine ? 1 : support::kRoadSpeed;
    OnlineRoadWalker walker(options);
    walking = &walker;
    report.started = walker.start() ? 1 : 0;
    if (report.started) {
        bool through = false;
        bool held = false;
        report.walked = walker.walkUntil([&](const OnlineRoadWalker& w) {
            report.resultMenus = w.resultMenus();
            if (w.holdingSave() && !std::filesystem::exists(holdingMark)) std::ofstream(holdingMark).put('1');
            if (w.holdingSave()) report.holdEndedAt = 0;
            else if (held && !report.holdEndedAt) report.holdEndedAt = w.frames();
            held = held || w.holdingSave();
            const Nubi::Manager* manager = Nubi::managerReadyInstance;
            if (!report.playAgainAt && report.resultMenus >= 1 && manager && !manager->isStopped())
                report.playAgainAt = w.frames();
            if (!through && w.matchesPlayed() >= scenes && afterMatch(report, scenes) >= 0 && placePictured) {
                through = true;
                std::ofstream(walked).put('1');
            }
            return through && std::filesystem::exists(otherWalked);
        });
    }
    std::ofstream(walked).put('1');
    report.resultMenus = walker.resultMenus();
    for (const uint64_t hash : walker.gameHashes())
        if (report.gameCount < kMaxGames) report.games[report.gameCount++] = hash;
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
    // The room's owner is the link's host, which leads the menu: the rows' host is cabinet 1.
    EXPECT_EQ(reports[0].host, 1) << "cabinet 1 led the match";
    EXPECT_EQ(reports[1].host, 0) << "cabinet 2 followed";
    if (!left) return;
    // One place for both, reached within moments of each other: neither is left waiting for
    // the other there.
    const StopRecord& a = reports[0].stops[after[0]];
    const StopRecord& b = reports[1].stops[after[1]];
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.screen, b.screen);
    if ((row.questionHold || row.noticeHold) && row.again == Again::InTheScene) {
        // RETRY: the host waits for the other's save; once it is answered, the save ends and
        // the new match begins on the other cabinet promptly, in frames of its own.
        EXPECT_GT(reports[1].holdEndedAt, 0) << "the save's window was held and answered";
        EXPECT_GT(reports[1].playAgainAt, reports[1].holdEndedAt) << "the new match was played after the save";
        EXPECT_LT(reports[1].playAgainAt - reports[1].holdEndedAt, kFollowFrames)
            << "frames from the answer to the new match's first game";
    } else if (row.questionHold || row.noticeHold) {
        // The other cabinet stays in the match while its save's window stands; once answered,
        // the save ends and it follows the host promptly, in frames of its own (a loaded
        // machine plays them late).
        EXPECT_GT(reports[1].holdEndedAt, 0) << "the save's window was held and answered";
        EXPECT_GT(b.atFrame, reports[1].holdEndedAt);
        EXPECT_LT(b.atFrame - reports[1].holdEndedAt, kFollowFrames) << "frames from the answer to leaving the match";
    } else {
        EXPECT_LT(std::abs(a.enteredMs - b.enteredMs), 10000) << "ms between the two leaving the match";
    }
    // The host leads: where it chooses, the other's own choice (made earlier in some rows)
    // does not take him out of the match before the host's choice does. The host's choice
    // reaches him over the line and his menu plays its way out after it.
    if (!row.idle[0]) {
        EXPECT_GE(b.enteredMs, a.enteredMs - 1500) << "the other cabinet left the match before the host";
    }
    if (row.again == Again::No) return;

    // A second match, played by both on the link of the first and decided alike game by game.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]));
        EXPECT_GE(reports[i].resultMenus, 2) << "the second match's result menu";
        EXPECT_GT(reports[i].gameCount, 0);
    }
    EXPECT_EQ(std::vector<uint64_t>(reports[0].games, reports[0].games + reports[0].gameCount),
              std::vector<uint64_t>(reports[1].games, reports[1].games + reports[1].gameCount))
        << "the games both cabinets played";
    if (row.again == Again::InTheScene) {
        // RETRY: the match scene is left only once, after the second match.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(afterMatch(reports[i], 2), -1) << "cabinet " << i + 1;
        return;
    }

    // REMATCH: from the wait straight to the club standby room, nowhere else first (the
    // screen below the wait shows for a frame as the wait hands its place to the room); there
    // the same two members as in the first room, in the same slots, on both cabinets; then the
    // second match scene.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("cabinet " + std::to_string(i + 1) + ":" + listed(reports[i]));
        const Report& r = reports[i];
        int next = after[i] + 1;
        while (next < r.stopCount && (!isPlace(r.stops[next].scene, r.stops[next].screen) || r.stops[next].frames <= 2))
            ++next;
        ASSERT_LT(next, r.stopCount) << "nothing after the wait";
        EXPECT_EQ(r.stops[next].scene, SceneId::MenuScreen22);
        EXPECT_EQ(r.stops[next].screen, kScreenClubStandby) << "the wait's next screen";
        // The host's START came while the other was still in his save, before his room.
        if (row.startAgain && i == 1) {
            EXPECT_GT(reports[0].startPressedMs, 0) << "the host pressed START";
            EXPECT_LT(reports[0].startPressedMs, r.stops[next].enteredMs) << "START before the other's room";
        }
        // Each room counted down once, once both had agreed, and no countdown stood at 00;
        // while the host's START waited, his input was open.
        if (row.holdPastRoomBound) {
            EXPECT_EQ(r.countdownsAgain, 1) << "countdowns in the room after REMATCH";
            EXPECT_LE(r.longestCountdownFrames, kCountdownFrames) << "frames a countdown stood";
            if (i == 0) {
                EXPECT_GE(r.startWaitedFrames, kPastRoomBoundFrames) << "frames START waited in the room";
                EXPECT_EQ(r.startWaitShutFrames, 0) << "frames START waited with the owner's input shut";
            }
        }
        const int last = afterMatch(r, 2);
        EXPECT_GE(last, 0) << "the second match scene was played and left";
        if (last >= 0) {
            EXPECT_EQ(r.stops[last].screen, kScreenClubWait) << "back to the club room's wait after the second match";
        }
        ASSERT_GE(r.roomCount, 2) << "the room of the first match and the room after REMATCH";
        const Room& first = r.rooms[0];
        const Room& again = r.rooms[1];
        EXPECT_NE(first.profile[0], 0u) << "two members in the first room";
        EXPECT_NE(first.profile[1], 0u) << "two members in the first room";
        EXPECT_TRUE(again.keptLink) << "the room after REMATCH stands on the match's link";
        EXPECT_EQ(again.localIndex, first.localIndex) << "the cabinet's own side";
        EXPECT_EQ(again.profile[0], first.profile[0]) << "the member in slot 0";
        EXPECT_EQ(again.profile[1], first.profile[1]) << "the member in slot 1";
    }
    if (reports[0].roomCount >= 2 && reports[1].roomCount >= 2) {
        EXPECT_NE(reports[0].rooms[1].localIndex, reports[1].rooms[1].localIndex) << "one room, a side each";
        for (int slot = 0; slot < 2; ++slot)
            EXPECT_EQ(reports[0].rooms[1].profile[slot], reports[1].rooms[1].profile[slot])
                << "both cabinets' rooms hold the same members, slot " << slot;
    }
}

} // namespace
} // namespace club_result_menu_test
