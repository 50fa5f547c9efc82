#include "OnlineRoadWalker.h"

#include "cabinet/Vyn3MatchModeFlitmarkPrjScene.h"
#include "cabinet/clVyn3Entry.h"
#include "menu/MainMenuSeq.h"
#include "menu/MainMenuTask.h"
#include "menu/OutgameTask.h"
#include "menu/CommonPopupOwnerMenuTask.h"
#include "menu/PopupController.h"
#include "menu/InternetMenuPopupHomeTown.h"
#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Layer.h"
#include "lobby/InternetClubPrevTask.h"
#include "lobby/InternetClubSelectTask.h"
#include "lobby/InternetClubStandByTask.h"
#include "lobby/InternetRoomMakingTask.h"
#include "lobby/InternetMenuTask.h"
#include "ranking/InternetPuzzleLeagueTask.h"
#include "ranking/InternetStandbyPuzzleLeagueTask.h"
#include "ranking/PuzzleLeaguePopupRuleSelect.h"
#include "runtime/PlayerTable.h"
#include "match/GameHash.h"
#include "match/InGameScene.h"
#include "match/MatchMenus.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "presentation/PauseMenu.h"
#include "solo/ReplaySaveDialog.h"
#include "platform/MainWindow.h"
#include "platform/audio/AudioKit.h"
#include "platform/SysTime.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/Scene.h"
#include "runtime/FrameTimeLog.h"
#include "runtime/SceneId.h"
#include "runtime/shell/FrameLoop.h"
#include "runtime/shell/GameMain.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace support {
namespace {

// Frames between two presses of the same button: each is a new press for every screen.
constexpr int64_t kPulseFrames = 10;
// Result menu items that go back to the lobby: a rated match's, and a club match's leave;
// and the item that leaves the match for where it was entered from (the online top).
constexpr int kItemRatedLobby = 14;
constexpr int kItemClubLeave = 16;
constexpr int kItemReturn = 7;
// The sound decoder's wake-up in a cabinet nobody hears: its rings hold a third of a second.
constexpr uint32_t kUnheardDecoderWakeMs = 40;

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
        frameTimeLog.close();
        gameMainFinish();
        graphicsDeviceRelease();
        mainWindowDestroy();
    }
}

bool OnlineRoadWalker::start()
{
    // The game's pace is set before anything of it runs or reads the clock.
    if (options_.speed > 1) sysTimeTestSpeedMonotonic(options_.speed);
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
    // Frames nobody looks at need no exact pace: slept through, the last part of each frame
    // leaves the processors to the other cabinet and whatever else runs beside it. Nobody
    // listens either: the sound decoder tops its rings up less often (they still never run dry).
    if (options_.drawFrame) {
        framePaceSetUnwatched(true);
        AudioKit::kitTestSetServerWakeMs(kUnheardDecoderWakeMs);
    }
    gameMainStart();
    // A cabinet folder whose settings ask for the frame-time log gets one, as the game's own
    // loop writes it: the lab's walked cabinets are lined up with a played one by their logs.
    frameLoopOpenLog();
    started_ = true;
    hasDeadline_ = options_.seconds > 0;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(options_.seconds);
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

void OnlineRoadWalker::pulseKey(int32_t key)
{
    if (pulsed_) VynTest::release(pulsed_);
    pulsed_ = 0;
    if (frame_ % kPulseFrames != 0) return;
    // Down and up before the frame: the platform keeps a tap shorter than a frame as one press.
    for (const bool down : {true, false}) {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        vynHandleSdlEvent(event);
    }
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
    if ((mydataLeg_ || options_.afterMatch == Leg::Stay) && matchesPlayed_ >= std::max(options_.matchScenes, 1)) {
        const int32_t input = mydataLeg_ ? mydataLeg_->choose(at.scene, at.screen, frame_) : -1;
        if (input >= 0) return pulse(uint32_t(input));
        if (pulsed_) VynTest::release(pulsed_);
        pulsed_ = 0;
        return;
    }
    if (inMatch) return playMatchMenus();
    if (auto* entry = at.scene == SceneId::CabinetEntry ? dynamic_cast<clVyn3Entry*>(currentSceneTask) : nullptr;
        entry && options_.inShop && entry->state() == clVyn3Entry::kMatchMode && entry->matchModeScene()) {
        // IN-SHOP sits right of NATIONWIDE; single play below them is left with up. Decide
        // once the cursor is on it.
        const uint32_t chosen = entry->matchModeScene()->selection();
        if (chosen & Vyn3MatchModeFlitmarkPrjScene::kSingle) return pulse(kVynInputUp);
        if (!(chosen & Vyn3MatchModeFlitmarkPrjScene::kInStore)) return pulse(kVynInputRight);
    }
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
        // The club area of the rule asked for: classic on the left, Blaze on the right. The
        // first visit's notice holds the input until it is closed with decide.
        const int32_t want = options_.rule == 0 ? InternetClubPrevTask::kRuleBlaze : InternetClubPrevTask::kRuleClassic;
        if (!popup && club->ruleCursor != want) return pulse(kVynInputRight);
    }
    if (auto* league = dynamic_cast<InternetPuzzleLeagueTask*>(screen); league && options_.leagueRules >= 0) {
        // The league's rule setting: SETTING, the rule stepped right to the one asked for,
        // then up to OK. Stored, it leaves the cursor for SEARCH.
        auto* rules = dynamic_cast<PuzzleLeaguePopupRuleSelect*>(popup);
        const int32_t stored =
            PuzzleLeaguePopupRuleSelect::storedRuleCode(playerTable.entries[0].game.profileFlags2);
        if (rules) {
            if (rules->ruleCode != options_.leagueRules)
                return pulse(rules->row == PuzzleLeaguePopupRuleSelect::kRowRule ? kVynInputRight : kVynInputDown);
            if (rules->row != PuzzleLeaguePopupRuleSelect::kRowOk) return pulse(kVynInputUp);
            return pulse(kVynInputButton1);
        }
        if (!popup) {
            const int32_t want = stored == options_.leagueRules ? InternetPuzzleLeagueTask::kButtonSearch
                                                                : InternetPuzzleLeagueTask::kButtonSetting;
            if (screen->cursor != want) return pulse(kVynInputUp);
        }
    }
    if (auto* list = dynamic_cast<InternetClubSelectTask*>(screen); list && options_.makeRoom) {
        // Room making is the fifth button (D) once the list has loaded; the waiting logo
        // takes no button, a notice is closed with decide.
        if (popup == list->popups[InternetClubSelectTask::kPopupWaiting]) return;
        if (popup) return pulse(kVynInputButton1);
        if (list->screenState != InternetClubSelectTask::kIdle) return;
        return pulseKey(SDLK_d);
    }
    if (auto* making = dynamic_cast<InternetRoomMakingTask*>(screen); making && !popup) {
        // The room options popup is answered with decide (OK); then up from the panel
        // selector to OK (the settings as they stand) and decide makes the room.
        if (making->makingState == InternetRoomMakingTask::kEditing &&
            making->cursors[making->panel] != making->buttonCount)
            return pulse(kVynInputUp);
    }
    if (auto* room = dynamic_cast<InternetClubStandByTask*>(screen)) {
        using Room = InternetClubStandByTask;
        if (options_.startInRoomAgain && matchesPlayed_ >= 1 && room->page == 0 && room->shownButtonCount == Room::kButtons) {
            // START once, as soon as the room lights it: right from READY, then decide.
            if (room->roomState != Room::kRoom || room->startMark != 0 || room->pressPending || !room->inputReady ||
                !room->allMembersPresent(true))
                return;
            if (room->pageCursor[0] != Room::kButtonStart) return pulse(kVynInputRight);
            return pulse(kVynInputButton1);
        }
        // Ready once, on the button the room starts on: a further press takes the mark back,
        // and a mark going up and down keeps the two rooms from agreeing on the start. With
        // both marks up the room counts down by itself.
        if (room->ownReady || room->pressPending || room->pageCursor[0] != Room::kButtonReady) return;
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
    // The game's hash was taken on its decision frame, so the scene may have cleared the
    // fields by now.
    if (stopped && !gameNoted_ && !playingReplay_) {
        gameHashes_.push_back(Nubi::hashGame(*manager));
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
    // notices closed, each once it has waited the frames the walk holds it for.
    holdingSave_ = false;
    if (scene->replaySaveBusy()) {
        using Dialog = ReplayDlg::ReplaySaveDialog;
        auto* dialog = dynamic_cast<Dialog*>(ReplayDlg::matchDialog);
        if (dialog && dialog->state == Dialog::kStateInput) {
            if (dialog->opened != heldWindow_) {
                heldWindow_ = dialog->opened;
                heldFrames_ = 0;
            }
            const bool question = dialog->kind == Dialog::kKindTwoOnYes || dialog->kind == Dialog::kKindTwoOnNo;
            const bool holdOn = heldFrames_++ < (question ? options_.saveQuestionHoldFrames : options_.saveNoticeHoldFrames) ||
                                (question && options_.holdSaveQuestionWhile && options_.holdSaveQuestionWhile());
            if (holdOn) {
                holdingSave_ = true;
                if (pulsed_) VynTest::release(pulsed_);
                pulsed_ = 0;
                return;
            }
        }
        if (dialog && dialog->cursor == 1) return pulse(kVynInputRight);
        return pulse(kVynInputButton1);
    }
    auto* menu = dynamic_cast<Nubi::PauseMenu*>(scene->pauseMenuService);
    // A match's result menu is counted once, however often it opens again around the
    // replay's save; a game that runs starts the next match's count.
    const Nubi::Manager* manager = Nubi::managerReadyInstance;
    if (manager && !manager->isStopped()) menuCounted_ = false;
    const Nubi::Menu::MenuKind* kind = Nubi::Menu::menuKind(scene->menu.kind);
    if (menu && menu->state == Nubi::PauseMenu::kRun && kind && kind->result && !menuCounted_) {
        menuCounted_ = true;
        ++resultMenus_;
    }
    if (!menu || menu->state != Nubi::PauseMenu::kRun || !menu->isController() || options_.resultMenuIdle) {
        menuOpenFrames_ = 0;
        return;
    }
    if (menuOpenFrames_++ < options_.resultMenuWaitFrames) return;
    if (resultMenus_ == 1 && options_.mayChoose && !options_.mayChoose()) return;
    // The result menu: first the replay's save, then back to the lobby: the rated menu's
    // item 14, the club's item 16 (its first item, play again, would start another set), or
    // the way back to the online top where the walk asks for it, or on the first match's
    // menu the item the walk asks for.
    int target = 0;
    for (int i = 0; i < menu->shownItemCount(); ++i)
        if (menu->itemAt(i) == kItemRatedLobby || menu->itemAt(i) == kItemClubLeave) target = i;
    for (int i = 0; options_.leaveToOnlineTop && i < menu->shownItemCount(); ++i)
        if (menu->itemAt(i) == kItemReturn) target = i;
    for (int i = 0; options_.resultMenuItem && resultMenus_ == 1 && i < menu->shownItemCount(); ++i)
        if (menu->itemAt(i) == options_.resultMenuItem) target = i;
    if (options_.saveReplay && !replaySaveAsked_ &&
        (options_.saveReplayMatches == 0 || resultMenus_ <= options_.saveReplayMatches)) {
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
    if (hasDeadline_ && std::chrono::steady_clock::now() > deadline_) {
        failure_ = "the walk's time is up";
        return false;
    }
    if (options_.frames > 0 && frame_ >= options_.frames) {
        failure_ = "the walk's " + std::to_string(options_.frames) + " frames are up";
        return false;
    }
    if (options_.frameAlarmSeconds) alarm(options_.frameAlarmSeconds);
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
