// ctest shards: 6
// A cabinet whose opponent vanishes: two whole games walk the online road (the lab's servers
// in the test process, each cabinet forked with its own data folder) to one point of the
// road, both stop pressing there, and the test kills the peer's process with SIGKILL. The
// survivor, left alone with no hand on its buttons, must come to a screen that belongs to a
// lost opponent at that point within the limit of the row, and that screen must be alive: not
// black, and either moving or answering a press. A last row stops the lab's servers while the
// cabinet searches: the search ends by its time-out and the game stays playable offline.

#include "lobby/InternetClubStandByMember.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetMatchingTask.h"
#include "lobby/InternetMenuPopupDisconnectMainMenu.h"
#include "lobby/InternetMenuTask.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/ErrorInet.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/OutgameTask.h"
#include "menu/PopupController.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "presentation/PauseMenu.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "runtime/PlayerTable.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/shell/FrameLoop.h"

#include "support/ForkedChild.h"
#include "support/OnlineLabServices.h"
#include "support/OnlineRoadWalker.h"
#include "support/ScreenPng.h"
#include "support/RoadSpeed.h"
#include "support/ShortLinkPauses.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

namespace online_road_kill_test {
namespace {

using support::OnlineRoadWalker;
constexpr OnlineRoadWalker::Area League = OnlineRoadWalker::Area::League;
constexpr OnlineRoadWalker::Area Club = OnlineRoadWalker::Area::Club;

// Where on the road the peer is killed.
enum class Point {
    OnlineTop,
    LeagueWait,
    ClubWait,
    LeagueStandby,
    LeagueCountdown,
    ClubStandby,
    ClubCountdown,
    CharacterSelect,
    Match,
    FirstGame,  // seconds into the first game, play begun on both cabinets
    ResultMenu,
    ServersStopped,  // not a peer: the lab's servers stop while the cabinet searches
};

constexpr int kMaxPlaces = 4;
constexpr int kMaxStops = 32;
constexpr unsigned kAlarmSeconds = 150;
// Frames a cabinet stays at its point before it counts as there (its screen has come in).
constexpr int64_t kSettleFrames = 40;
// Frames the liveness check watches the screen reached, and then gives a press to answer.
constexpr int64_t kWatchFrames = 60;
constexpr int64_t kAnswerFrames = 120;
// Frames the survivor must stay at the place it came to.
constexpr int32_t kStayFrames = 120;
// A peer killed while a standby room counts down: the survivor may not notice before its
// countdown has run out (six seconds at most), and then goes on into the match, where the
// frame loop's watchdog ends it after 600 frames without the peer's frames; a second more for
// the error screen to come.
constexpr int32_t kCountdownLimitFrames = 6 * 60 + 600 + 60;
// The survivor of such a kill followed to the screen after the error scene: the same, then
// the error screen's five-second countdown before it goes on by itself, and the lobby's screen
// to come in.
constexpr int32_t kHandOverLimitFrames = kCountdownLimitFrames + 5 * 60 + 300;

struct Place {
    int32_t scene;
    int32_t screen;              // -1: any (or none, outside the menus)
    bool (*holds)() = nullptr;   // and what the screen shows there, when it matters
};

// One row: the road (area and rule), the point, the places that answer a lost opponent there
// and the frames the survivor has to reach one of them.
struct Row {
    const char* tag;
    OnlineRoadWalker::Area area;
    int32_t rule;
    Point point;
    int32_t killSide;  // the side whose cabinet is killed in a league standby room or a match (-1: either)
    Place lost[kMaxPlaces];
    int32_t limitFrames;
    // A rated match the survivor must book as its win (the silent opponent's loss), and tell
    // so on the error screen.
    bool bookedAsWin = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.tag; }

struct Shared {
    std::atomic<int32_t> atPoint[2];
    std::atomic<int32_t> side[2];  // in a league standby room: 0 host, 1 guest; else -1
    std::atomic<int32_t> killed;
};

struct StopRecord {
    int32_t scene;
    int32_t screen;
    int32_t frame;  // frames after the kill
};

struct Report {
    int32_t started;
    int32_t reachedPoint;
    int32_t sawKill;
    int32_t stopCount;
    StopRecord stops[kMaxStops];
    int32_t arrivedFrame;  // -1: never reached a place of the row
    int32_t black;
    int32_t alive;
    int32_t playedOffline;
    int32_t leftAfterDecide;  // the result menu's row: -1 not asked, else 0 or 1
    int32_t errorKind;        // the error screen's kind, -1 when none came
    uint16_t matchesBefore, winsBefore, matchesAfter, winsAfter;
    uint16_t ratingBefore, ratingAfter;
    char failure[160];
};

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string pictureFolder()
{
    return std::filesystem::current_path().string() + "/online_road_kill/";
}

OnlineRoadWalker::Stop whereNow()
{
    const int32_t scene = currentSceneId;
    const bool menus = MainMenuSeq::startIdOfScene(scene) >= 0 && mainMenuSeq;
    return {scene, menus ? mainMenuSeq->topId() : -1};
}

template <class Task>
Task* screenAs()
{
    const OnlineRoadWalker::Stop at = whereNow();
    if (at.screen < 0 || !mainMenuSeq) return nullptr;
    return dynamic_cast<Task*>(mainMenuSeq->currentScreen());
}

// The match is over and its result menu takes the player's choice.
bool resultMenuShown()
{
    const Nubi::Manager* manager = Nubi::managerReadyInstance;
    Nubi::Main::Base* scene = Nubi::Main::inGameScene;
    auto* menu = scene ? dynamic_cast<Nubi::PauseMenu*>(scene->pauseMenuService) : nullptr;
    return manager && manager->isStopped() && menu && menu->state == Nubi::PauseMenu::kRun;
}

// The walk has come to the row's point: the screen is on, and (after the settling frames, with
// no hand on the buttons) has come in. A standby room is met before anyone is ready; its
// countdown needs the walker's ready first.
int64_t settleFrames(Point point)
{
    switch (point) {
    case Point::LeagueWait:
    case Point::ServersStopped:
    case Point::ClubWait:
    case Point::LeagueStandby:
    case Point::ClubStandby:
    case Point::CharacterSelect:
        return kSettleFrames;
    default:
        return 0;
    }
}

bool atPoint(Point point, const OnlineRoadWalker::Stop& at, int64_t framesThere)
{
    const bool menus = MainMenuSeq::startIdOfScene(at.scene) >= 0;
    switch (point) {
    case Point::OnlineTop: {
        // Connected, the first visit's popups answered and the panels taking input.
        auto* top = screenAs<InternetMenuTask>();
        return menus && at.screen == MainMenuSeq::kScreenOnlineTop && top && !top->currentPopup() &&
               top->inputEnabled && networkManager && networkManager->matching;
    }
    case Point::LeagueWait:
    case Point::ServersStopped:
        return menus && at.screen == 17;
    case Point::ClubWait:
        return menus && at.screen == 18;
    case Point::LeagueStandby:
        return menus && at.screen == 19;
    case Point::LeagueCountdown: {
        auto* standby = screenAs<InternetStandbyPuzzleLeagueTask>();
        return menus && at.screen == 19 && standby && standby->timerRunning;
    }
    case Point::ClubStandby:
        return menus && at.screen == 20;
    case Point::ClubCountdown: {
        auto* standby = screenAs<InternetClubStandByTask>();
        return menus && at.screen == 20 && standby && standby->countdownDigit() >= 0;
    }
    case Point::CharacterSelect:
        return at.scene == SceneId::CharacterSelect;
    case Point::Match:
        return at.scene == SceneId::Match2P && framesThere >= 120;
    case Point::FirstGame: {
        // Five seconds of play after the cabinets met at the first game's start.
        static int64_t playedFrames = 0;
        const NetworkManager* net = networkManager;
        const bool playing = at.scene == SceneId::Match2P && net && net->matching && net->matching->hasPlayBegun();
        playedFrames = playing ? playedFrames + 1 : 0;
        return playedFrames >= 300;
    }
    case Point::ResultMenu:
        return at.scene == SceneId::Match2P && resultMenuShown();
    }
    return false;
}

bool inPlaces(const Row& row, const OnlineRoadWalker::Stop& at)
{
    for (const Place& place : row.lost) {
        if (place.scene == 0 && place.screen == 0) continue;
        if (place.scene == at.scene && (place.screen < 0 || place.screen == at.screen) &&
            (!place.holds || place.holds()))
            return true;
    }
    return false;
}

// The league wait has given up its search: its time-out notice is open.
bool searchTimedOut()
{
    auto* wait = screenAs<InternetMatchingTask>();
    return wait && wait->timeOutCounter == -1 && wait->currentPopup();
}

// A league standby room whose opponent has gone has given way to the league wait, and its
// search is out again.
bool leagueSearchingAgain()
{
    auto* wait = screenAs<InternetMatchingTask>();
    return wait && wait->matchingState == InternetMatchingTask::kMatchingWait && !wait->currentPopup();
}

bool clubPanelEmptied()
{
    auto* room = screenAs<InternetClubStandByTask>();
    if (!room) return false;
    const InternetClubStandByMember* other = room->member(room->localIndex ^ 1);
    return other && other->state == InternetClubStandByMember::kEmpty && room->roomState == InternetClubStandByTask::kRoom;
}

void releaseAll()
{
    for (uint32_t input : {kVynInputUp, kVynInputDown, kVynInputLeft, kVynInputRight, kVynInputButton1,
                           kVynInputButton2})
        VynTest::release(input);
}

// A frame with nobody at the buttons.
bool idleFrame() { return frameLoopTurn(); }

bool allBlack(const std::vector<uint8_t>& rgba)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i] > 8 || rgba[i + 1] > 8 || rgba[i + 2] > 8) return false;
    return true;
}

void keepPicture(const std::string& name, const std::vector<uint8_t>& rgba, int width, int height)
{
    screenPngWrite(pictureFolder() + name + ".png", width, height, rgba);
}

// Press `input` once and turn frames until the picture or the place changes; true when it did.
bool answersPress(uint32_t input, const std::vector<uint8_t>& before, const OnlineRoadWalker::Stop& was)
{
    VynTest::press(input);
    bool changed = false;
    for (int64_t f = 0; f < kAnswerFrames && !changed; ++f) {
        if (!idleFrame()) return false;
        if (f == 1) VynTest::release(input);
        const OnlineRoadWalker::Stop at = whereNow();
        if (at.scene != was.scene || at.screen != was.screen) changed = true;
        else if (f % 10 == 9) {
            int width = 0, height = 0;
            changed = screenReadTopDown(&width, &height) != before;
        }
    }
    VynTest::release(input);
    return changed;
}

// The result menu's choice (its first item, back to the lobby) taken with the opponent gone:
// the match scene must be left within the limit, not wait for the other side's choice.
bool leavesMatchOnDecide()
{
    releaseAll();
    for (int64_t f = 0; f < 600; ++f) {
        if (whereNow().scene != SceneId::Match2P) return true;
        if (f % 10 == 0) VynTest::press(kVynInputButton1);
        if (f % 10 == 1) VynTest::release(kVynInputButton1);
        if (!idleFrame()) return false;
    }
    return whereNow().scene != SceneId::Match2P;
}

// After the screen the row names: the way back to the main menu with back and then an offline
// match's character select through the single-play panel.
bool playOffline()
{
    releaseAll();
    uint32_t held = kVynInputButton2;
    for (int64_t f = 0; f < 60 * 60; ++f) {
        const OnlineRoadWalker::Stop at = whereNow();
        if (at.scene == SceneId::CharacterSelect) return true;
        uint32_t input = kVynInputButton2;
        auto* owner = screenAs<CommonPopupOwnerMenuTask>();
        PopupController* popup = owner ? owner->currentPopup() : nullptr;
        if (auto* disconnect = dynamic_cast<InternetMenuPopupDisconnectMainMenu*>(popup)) {
            // Yes is the right-hand answer.
            input = disconnect->cursor == 1 ? kVynInputButton1 : kVynInputRight;
        } else if (popup) {
            input = kVynInputButton1;
        } else if (at.screen == MainMenuSeq::kScreenMainMenu) {
            auto* menu = screenAs<MainMenuTask>();
            input = (menu && menu->cursor != MainMenuTask::kPanelSingle) ? kVynInputLeft : kVynInputButton1;
            if (menu && menu->cursor == MainMenuTask::kPanelOnline) input = kVynInputUp;
        } else if (at.screen == MainMenuSeq::kScreenSingleSelect || at.scene == SceneId::NetworkError) {
            input = kVynInputButton1;
        }
        if (f % 10 == 0) {
            VynTest::press(input);
            held = input;
        }
        if (f % 10 == 1) VynTest::release(held);
        if (!idleFrame()) return false;
    }
    return false;
}

bool runCabinet(int fd, Shared* shared, int self, const std::string& folder, const Row& row)
{
    Report report{};
    report.arrivedFrame = -1;
    report.leftAfterDecide = -1;
    report.errorKind = -1;
    OnlineRoadWalker::Options options;
    options.dataDir = folder;
    options.area = row.area;
    options.rule = row.rule;
    // The two sides play differently, so that a game has a winner.
    options.hands = self == 0 ? OnlineRoadWalker::Hands::Drop : OnlineRoadWalker::Hands::Idle;
    options.seconds = int(kAlarmSeconds) - 20;
    options.log = std::getenv("KILL_LOG") != nullptr;
    // Nothing is looked at until the survivor stands where it should: the walk's frames are
    // not drawn, and (unwatched, unheard) they sleep out the end of each frame rather than
    // wait it out on the processor.
    options.drawFrame = [](int64_t) { return false; };
    // The links pause only as briefly as the road allows (in this cabinet's process): the walk
    // checks where the cabinets go, not how long their links wait.
    KestoManager::setLinkPauses(support::shortLinkPauses());
    options.speed = support::kRoadSpeed;
    OnlineRoadWalker walker(options);
    report.started = walker.start() ? 1 : 0;
    if (!report.started) {
        std::snprintf(report.failure, sizeof report.failure, "%s", walker.failure().c_str());
        return support::writeReport(fd, &report, sizeof report);
    }
    // Neither are the frames the cabinet stands at its point and after the kill.
    VynTest::setDrawSkipped(true);
    // Walk to the point, then stand there with no hand on the buttons.
    int64_t framesThere = 0;
    OnlineRoadWalker::Stop last{-1, -1};
    const auto track = [&](const OnlineRoadWalker::Stop& at) {
        framesThere = (at.scene == last.scene && at.screen == last.screen) ? framesThere + 1 : 1;
        last = at;
    };
    report.reachedPoint = walker.walkUntil([&](const OnlineRoadWalker& w) {
        track(w.where());
        return atPoint(row.point, w.where(), framesThere);
    });
    if (!report.reachedPoint) {
        std::snprintf(report.failure, sizeof report.failure, "%s", walker.failure().c_str());
        return support::writeReport(fd, &report, sizeof report);
    }
    releaseAll();
    for (int64_t f = 0; f < settleFrames(row.point); ++f)
        if (!idleFrame()) break;
    const PlayerSaveNet& own = playerTable.entries[0].net;
    report.matchesBefore = own.careerMatches;
    report.winsBefore = own.ratedWins;
    report.ratingBefore = own.rating;
    auto* standby = screenAs<InternetStandbyPuzzleLeagueTask>();
    int32_t side = standby ? standby->localIndex : -1;
    // In the match the side is the seat the cabinet holds: 0 on the link's host.
    if (row.point == Point::FirstGame) side = matchSettings.localSlot;
    shared->side[self].store(side);
    shared->atPoint[self].store(1);
    const int64_t waitUntil = nowMs() + 60 * 1000;
    while (!shared->killed.load() && nowMs() < waitUntil) {
        if (!idleFrame()) break;
    }
    report.sawKill = shared->killed.load();
    if (!report.sawKill) return support::writeReport(fd, &report, sizeof report);

    // Alone now: the frames until the survivor stands at a place of the row.
    int width = 0, height = 0;
    OnlineRoadWalker::Stop at = whereNow();
    for (int32_t frame = 0; frame <= row.limitFrames; ++frame) {
        at = whereNow();
        if (report.stopCount == 0 || report.stops[report.stopCount - 1].scene != at.scene ||
            report.stops[report.stopCount - 1].screen != at.screen) {
            if (report.stopCount < kMaxStops) report.stops[report.stopCount++] = {at.scene, at.screen, frame};
        }
        if (report.errorKind < 0 && at.scene == SceneId::NetworkError)
            if (auto* error = dynamic_cast<ErrorInet*>(currentSceneTask)) report.errorKind = error->errorKind;
        const bool there = inPlaces(row, at);
        if (!there) report.arrivedFrame = -1;
        else if (report.arrivedFrame < 0) report.arrivedFrame = frame;
        // Once it has stood there a while the rest of the limit adds nothing.
        if (report.arrivedFrame >= 0 && frame - report.arrivedFrame >= kStayFrames) break;
        if (!idleFrame()) break;
    }
    report.matchesAfter = own.careerMatches;
    report.winsAfter = own.ratedWins;
    report.ratingAfter = own.rating;
    // Alive there: not black, and moving by itself or answering a press. From here on the
    // frames are looked at, so they are drawn.
    VynTest::setDrawSkipped(false);
    idleFrame();
    std::vector<uint8_t> first = screenReadTopDown(&width, &height);
    report.black = allBlack(first) ? 1 : 0;
    keepPicture(std::string(row.tag) + "_survivor", first, width, height);
    // Sampled at uneven steps, so that a loop of the watch's length still shows.
    std::vector<uint8_t> second = first;
    for (int64_t f = 1; f <= kWatchFrames && !report.alive; ++f) {
        if (!idleFrame()) break;
        if (f % 7 != 0) continue;
        second = screenReadTopDown(&width, &height);
        report.alive = second != first ? 1 : 0;
    }
    keepPicture(std::string(row.tag) + "_survivor_later", second, width, height);
    const OnlineRoadWalker::Stop after = whereNow();
    if (after.scene != at.scene || after.screen != at.screen) report.alive = 1;
    if (!report.alive) report.alive = answersPress(kVynInputButton1, second, after) ? 1 : 0;
    if (row.point == Point::ServersStopped) report.playedOffline = playOffline() ? 1 : 0;
    if (row.point == Point::ResultMenu && whereNow().scene == SceneId::Match2P)
        report.leftAfterDecide = leavesMatchOnDecide() ? 1 : 0;
    return support::writeReport(fd, &report, sizeof report);
}

std::string listed(const Report& report)
{
    std::string out;
    for (int i = 0; i < report.stopCount; ++i)
        out += " " + std::to_string(report.stops[i].scene) + "/" + std::to_string(report.stops[i].screen) + "@" +
               std::to_string(report.stops[i].frame);
    return out;
}

// The survivor's way back after a lost opponent, by point: the screen stays where nothing was
// linked yet; a league standby room whose opponent has gone gives way to the league wait,
// which searches again; a club room stays, his panel empty, and searches for a new member; an
// opened match (countdown onwards) ends in the network error scene.
const Row kRows[] = {
    {"online_top", League, 1, Point::OnlineTop, -1, {{SceneId::MainMenu, 9}}, 600},
    {"league_wait", League, 1, Point::LeagueWait, -1, {{SceneId::MainMenu, 17}, {SceneId::MainMenu, 12}}, 600},
    // The new search goes out once the matching has left the gone peer (up to 180 frames more).
    {"league_standby_host", League, 1, Point::LeagueStandby, 0, {{SceneId::MainMenu, 17, &leagueSearchingAgain}}, 600 + 180},
    {"league_standby_guest", League, 1, Point::LeagueStandby, 1, {{SceneId::MainMenu, 17, &leagueSearchingAgain}}, 600 + 180},
    // Once the countdown runs the match is open: either the error scene, or (the host, when
    // the start was undone first) back to the league screen.
    {"league_countdown_host", League, 1, Point::LeagueCountdown, 0, {{SceneId::NetworkError, -1}, {SceneId::MainMenu, 12}}, kCountdownLimitFrames},
    {"league_countdown_guest", League, 1, Point::LeagueCountdown, 1, {{SceneId::NetworkError, -1}, {SceneId::MainMenu, 12}}, kCountdownLimitFrames},
    // The same kill of the host, followed to its end: the guest notices the lost peer as its
    // countdown ends, while its room hands the match over to character select (before the
    // menus have marked it as the lobby's), and comes back through the error scene to the
    // online top menu, not to game over and the title.
    {"league_countdown_end", League, 1, Point::LeagueCountdown, 0, {{SceneId::MenuOnlineTop, MainMenuSeq::kScreenOnlineTop}}, kHandOverLimitFrames},
    {"character_select", League, 1, Point::CharacterSelect, -1, {{SceneId::NetworkError, -1}}, 600},
    {"match", League, 1, Point::Match, -1, {{SceneId::NetworkError, -1}}, 600},
    // Killed once the first game is being played: the match is the survivor's win, booked
    // with its count and rating as for an opponent that went silent, and the error screen
    // says so, on either end of the link.
    {"first_game_host_killed", League, 1, Point::FirstGame, 0, {{SceneId::NetworkError, -1}}, 600, true},
    {"first_game_guest_killed", League, 1, Point::FirstGame, 1, {{SceneId::NetworkError, -1}}, 600, true},
    // After the match the survivor may stay on its result menu (it waits for this player's
    // choice), or leave by the error scene or back to the league screen.
    {"result_menu", League, 1, Point::ResultMenu, -1, {{SceneId::Match2P, -1, &resultMenuShown}, {SceneId::NetworkError, -1}, {SceneId::MainMenu, 12}}, 600},
    {"club_wait", Club, 1, Point::ClubWait, -1, {{SceneId::MainMenu, 18}, {SceneId::MainMenu, 13}}, 600},
    {"club_standby", Club, 1, Point::ClubStandby, -1, {{SceneId::MainMenu, 20, &clubPanelEmptied}}, 600},
    {"club_countdown", Club, 1, Point::ClubCountdown, -1, {{SceneId::NetworkError, -1}, {SceneId::MainMenu, 13}}, kCountdownLimitFrames},
    // The league wait's own limit: 3000 counted frames, and 3600 whatever is busy.
    {"servers_stopped", League, 1, Point::ServersStopped, -1, {{SceneId::MainMenu, 17, &searchTimedOut}}, 3700},
};

class OnlineRoadKillTest : public ::testing::TestWithParam<Row> {};

INSTANTIATE_TEST_SUITE_P(Points, OnlineRoadKillTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_P(OnlineRoadKillTest, TheSurvivorReachesTheScreenForALostOpponent)
{
    const Row& row = GetParam();
    std::filesystem::create_directories(pictureFolder());
    const std::string root = std::filesystem::current_path().string() + "/online_road_kill_cabinets/" + row.tag;
    std::filesystem::remove_all(root);
    support::OnlineLabServices lab;
    ASSERT_TRUE(lab.start()) << lab.failure();
    const std::string folders[2] = {root + "/cabinet1", root + "/cabinet2"};
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(lab.writeCabinet(folders[i], i + 1));

    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};

    // The servers' row has one cabinet; the others a survivor (0) and a peer (1).
    const bool serversRow = row.point == Point::ServersStopped;
    const int cabinets = serversRow ? 1 : 2;
    support::ForkedChild children[2];
    for (int i = 0; i < cabinets; ++i) {
        children[i] = support::forkChild(-1, kAlarmSeconds, [&, i](int fd) {
            return runCabinet(fd, shared, i, folders[i], row);
        });
        ASSERT_GT(children[i].pid, 0);
    }
    const auto allThere = [&] { return shared->atPoint[0].load() && (serversRow || shared->atPoint[1].load()); };
    const int64_t deadline = nowMs() + int64_t(kAlarmSeconds - 30) * 1000;
    while (nowMs() < deadline && !allThere()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool bothThere = allThere();
    // The peer: cabinet 1, or the one on the side the row names.
    int victim = 1;
    if (row.killSide >= 0 && shared->side[0].load() == row.killSide) victim = 0;
    const int survivor = serversRow ? 0 : 1 - victim;
    if (bothThere && serversRow) {
        lab.stop();
        shared->killed.store(1);
    } else if (bothThere) {
        kill(children[victim].pid, SIGKILL);
        int status = 0;
        waitpid(children[victim].pid, &status, 0);
        children[victim].pid = -1;
        close(children[victim].pipeRead);
        children[victim].pipeRead = -1;
        shared->killed.store(1);
    }
    Report report{};
    const bool collected = support::collectReport(children[survivor], report, kAlarmSeconds + 10);
    if (!serversRow && children[1 - survivor].pid > 0) {
        Report peer{};
        support::collectReport(children[1 - survivor], peer, 5);
    }
    lab.stop();
    munmap(memory, sizeof(Shared));

    const std::string seen = std::string("survivor after the kill:") + listed(report) + ", there from frame " +
                             std::to_string(report.arrivedFrame) + " " + report.failure;
    std::fprintf(stderr, "%s: %s\n", row.tag, seen.c_str());
    SCOPED_TRACE(seen);
    ASSERT_TRUE(collected);
    ASSERT_TRUE(report.started) << "no window or device for the cabinet";
    ASSERT_TRUE(report.reachedPoint);
    ASSERT_TRUE(bothThere);
    ASSERT_TRUE(report.sawKill);
    EXPECT_GE(report.arrivedFrame, 0) << "never at a place for a lost opponent within " << row.limitFrames
                                      << " frames";
    EXPECT_FALSE(report.black);
    EXPECT_TRUE(report.alive) << "the screen neither moves nor answers a press";
    if (report.leftAfterDecide >= 0) {
        EXPECT_EQ(report.leftAfterDecide, 1) << "the result menu's choice never left the match";
    }
    if (row.bookedAsWin) {
        EXPECT_EQ(report.errorKind, 12) << "the error screen does not say the match is counted as a win";
        EXPECT_EQ(report.matchesAfter, report.matchesBefore + 1) << "the match was not counted";
        EXPECT_EQ(report.winsAfter, report.winsBefore + 1) << "the match was not booked as a win";
        EXPECT_GT(report.ratingAfter, report.ratingBefore) << "the rating did not rise";
    }
    if (row.point == Point::ServersStopped) {
        EXPECT_TRUE(report.playedOffline) << "no offline character select after the failed search";
    }
}

} // namespace
} // namespace online_road_kill_test
