#include "OnlineRoadWalker.h"

#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/OutgameTask.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/PopupController.h"
#include "menu/InternetMenuPopupHomeTown.h"
#include "lobby/InternetClubPrevTask.h"
#include "lobby/InternetMenuTask.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "match/InGameScene.h"
#include "match/NetCabinet.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "presentation/PauseMenu.h"
#include "solo/ReplaySaveDialog.h"
#include "platform/MainWindow.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"

#include <cstdio>
#include <cstdlib>

namespace support {
namespace {

// Frames between two presses of the same button: each is a new press for every screen.
constexpr int64_t kPulseFrames = 10;
// The result menu's item that leaves the match for where it was entered from.
constexpr int kItemReturn = 7;

bool isMenuScene(int32_t scene)
{
    return MainMenuSeq::startIdOfScene(scene) >= 0;
}

} // namespace

OnlineRoadWalker::OnlineRoadWalker(Options options) : options_(std::move(options))
{
    if (options_.afterMatch == Leg::MyData) mydataLeg_ = std::make_unique<OnlineRoadMydataLeg>();
}

OnlineRoadWalker::~OnlineRoadWalker()
{
    if (started_) {
        gameMainFinish();
        graphicsDeviceRelease();
        mainWindowDestroy();
    }
}

bool OnlineRoadWalker::start()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!mainWindowCreate()) {
        failure_ = "SDL's offscreen video driver cannot open a window here";
        return false;
    }
    if (!graphicsDeviceCreate()) {
        mainWindowDestroy();
        failure_ = "no OpenGL 3.3 core context here";
        return false;
    }
    VynTest::reset(options_.dataDir.c_str());
    gameMainStart();
    started_ = true;
    deadlineUs_ = int64_t(sysMonotonicUs()) + int64_t(options_.seconds) * 1000000;
    return true;
}

OnlineRoadWalker::Stop OnlineRoadWalker::where() const
{
    const int32_t scene = currentSceneId;
    const int32_t screen = (isMenuScene(scene) && mainMenuSeq) ? mainMenuSeq->topId() : -1;
    return {scene, screen};
}

void OnlineRoadWalker::pulse(uint32_t input)
{
    if (pulsed_ != input && pulsed_) VynTest::release(pulsed_);
    pulsed_ = input;
    if (frame_ % kPulseFrames == 0) VynTest::press(input);
    if (frame_ % kPulseFrames == 1) VynTest::release(input);
}

void OnlineRoadWalker::chooseInput(const Stop& at)
{
    const bool inMatch = at.scene == SceneId::Match2P;
    const Nubi::Manager* manager = inMatch ? Nubi::managerReadyInstance : nullptr;
    // Down is held only while a game is played: the result menu moves its cursor with it.
    const bool holdDown = manager && !manager->isStopped() && options_.hands == Hands::Drop;
    if (holdDown != downHeld_) {
        if (holdDown) VynTest::press(kVynInputDown);
        else VynTest::release(kVynInputDown);
        downHeld_ = holdDown;
    }
    if ((mydataLeg_ || options_.afterMatch == Leg::Stay) && matchesPlayed_ >= 1) {
        const int32_t input = mydataLeg_ ? mydataLeg_->choose(at.scene, at.screen, frame_) : -1;
        if (input >= 0) return pulse(uint32_t(input));
        if (pulsed_) VynTest::release(pulsed_);
        pulsed_ = 0;
        return;
    }
    if (inMatch) return playMatchMenus();
    OutgameTask* screen = (isMenuScene(at.scene) && mainMenuSeq) ? mainMenuSeq->currentScreen() : nullptr;
    if (at.screen == MainMenuSeq::kScreenMainMenu && screen) {
        // Panels 0 1 / 2 3: to the online panel, then decide (and yes to its question).
        // The first visit's notice and the online question are answered with decide.
        auto* mainMenu = dynamic_cast<MainMenuTask*>(screen);
        if (mainMenu && (mainMenu->noticeOpen || mainMenu->confirmOpen)) return pulse(kVynInputButton1);
        const int32_t cursor = screen->cursor;
        if (cursor == 0 || cursor == 2) return pulse(kVynInputRight);
        if (cursor == 1) return pulse(kVynInputDown);
        return pulse(kVynInputButton1);
    }
    // The home region of the first visit: the region the popup shows, then SUBMIT.
    auto* owner = dynamic_cast<CommonPopupOwnerMenuTask*>(screen);
    PopupController* popup = owner ? owner->currentPopup() : nullptr;
    if (auto* region = dynamic_cast<InternetMenuPopupHomeTown*>(popup)) {
        if (region->cursor != InternetMenuPopupHomeTown::kCellSubmit) return pulse(kVynInputDown);
        return pulse(kVynInputButton1);
    }
    // Any other popup over the online top (its notice) takes the screen's cursor while open:
    // answered with decide, or the panel search below would press at the popup for good.
    if (at.screen == MainMenuSeq::kScreenOnlineTop && popup) return pulse(kVynInputButton1);
    if (at.screen == MainMenuSeq::kScreenOnlineTop && screen) {
        const int32_t want = options_.area == Area::League ? InternetMenuTask::kPanelLeague : InternetMenuTask::kPanelClub;
        const int32_t cursor = screen->cursor;
        // League and club side by side above the other panels (the station to their right).
        if (cursor != want) {
            if (cursor == InternetMenuTask::kPanelLeague) return pulse(kVynInputRight);
            if (cursor == InternetMenuTask::kPanelClub || cursor == InternetMenuTask::kPanelStation)
                return pulse(kVynInputLeft);
            return pulse(kVynInputUp);
        }
        return pulse(kVynInputButton1);
    }
    if (auto* club = dynamic_cast<InternetClubPrevTask*>(screen)) {
        // The club area of the rule asked for: classic on the left, Blaze on the right.
        const int32_t want = options_.rule == 0 ? InternetClubPrevTask::kRuleBlaze : InternetClubPrevTask::kRuleClassic;
        if (club->ruleCursor != want) return pulse(kVynInputRight);
    }
    if (auto* standby = dynamic_cast<InternetStandbyPuzzleLeagueTask*>(screen)) {
        // Ready once: a further press on the same button takes the mark back, and a walker
        // pressing on would keep the host from ever seeing both marks settled.
        if (standby->myReady) return;
    }
    // Everywhere else the walker takes what the screen offers first: the search, a room of
    // the list, ready in the standby room, the character under the cursor.
    pulse(kVynInputButton1);
}

void OnlineRoadWalker::noteGameEnd()
{
    const Nubi::Manager* manager = currentSceneId == SceneId::Match2P ? Nubi::managerReadyInstance : nullptr;
    const bool stopped = manager && manager->isStopped();
    if (manager && Nubi::Replay::replayPlayer) playingReplay_ = true;
    if (stopped && !gameNoted_ && !playingReplay_) {
        gameHashes_.push_back(Nubi::NetCabinet::hashGame(*manager));
        gameWinners_.push_back(manager->getWinnerTeam());
        if (options_.log)
            std::fprintf(stderr, "walker: game %zu ended, winner team %d, hash %016llx\n", gameHashes_.size(),
                         gameWinners_.back(), static_cast<unsigned long long>(gameHashes_.back()));
    }
    gameNoted_ = stopped;
    // A new match asks for its replay again.
    if (currentSceneId != SceneId::Match2P) replaySaveAsked_ = false;
}

void OnlineRoadWalker::playMatchMenus()
{
    Nubi::Main::Base* scene = Nubi::Main::inGameScene;
    if (!scene) return;
    // The save's questions are answered yes (button 0; the save question starts on no), its
    // notices closed.
    if (scene->replaySaveBusy()) {
        auto* dialog = dynamic_cast<ReplayDlg::ReplaySaveDialog*>(ReplayDlg::matchDialog);
        if (dialog && dialog->cursor == 1) return pulse(kVynInputRight);
        return pulse(kVynInputButton1);
    }
    auto* menu = dynamic_cast<Nubi::PauseMenu*>(scene->pauseMenuService);
    if (!menu || menu->state != Nubi::PauseMenu::kRun || !menu->isController()) return;
    // The result menu: first the replay's save, then the first item (back to the lobby) or
    // the way back to where the match was entered from.
    int target = 0;
    for (int i = 0; options_.leaveToOnlineTop && i < menu->shownItemCount(); ++i)
        if (menu->itemAt(i) == kItemReturn) target = i;
    if (options_.saveReplay && !replaySaveAsked_) {
        for (int i = 0; i < menu->shownItemCount(); ++i)
            if (menu->itemAt(i) == Nubi::PauseMenu::kItemReplay) target = i;
    }
    if (menu->cursor != target) return pulse(kVynInputDown);
    if (menu->itemAt(target) == Nubi::PauseMenu::kItemReplay && frame_ % kPulseFrames == 0) replaySaveAsked_ = true;
    pulse(kVynInputButton1);
}

bool OnlineRoadWalker::step()
{
    if (!started_) return false;
    if (int64_t(sysMonotonicUs()) > deadlineUs_) {
        failure_ = "the walk's time is up";
        return false;
    }
    const Stop at = where();
    if (stops_.empty() || stops_.back().scene != at.scene || stops_.back().screen != at.screen) {
        if (!stops_.empty() && stops_.back().scene == SceneId::Match2P && !playingReplay_) ++matchesPlayed_;
        playingReplay_ = false;
        stops_.push_back(at);
        if (options_.log)
            std::fprintf(stderr, "walker: scene %d screen %d (after %lld frames)\n", int(at.scene), int(at.screen),
                         static_cast<long long>(stopFrames_));
        stopFrames_ = 0;
    }
    ++stopFrames_;
    chooseInput(at);
    ++frame_;
    if (options_.drawFrame) VynTest::setDrawSkipped(!options_.drawFrame(stopFrames_));
    const bool running = frameLoopTurn();
    noteGameEnd();
    if (running && options_.afterFrame) options_.afterFrame(at.scene, at.screen, stopFrames_);
    return running;
}

} // namespace support
