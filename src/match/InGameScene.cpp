#include "match/InGameScene.h"

#include "graphic/Fade.h"
#include "graphic/NowloadingScreen.h"
#include "match/ArcadeOverlays.h"
#include "match/ArcadeRules.h"
#include "match/ArcadeSystemDisplay.h"
#include "match/MatchSceneFactory.h"
#include "match/MatchSound.h"
#include "match/NubiManager.h"
#include "match/ReplayPlayer.h"
#include "online/ArcadePlayState.h"
#include "match/MatchSetup.h"
#include "online/NetworkManager.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "rules/PlayerInterface.h"
#include "rules/RuleTables.h"
#include "rules/ScriptHook.h"
#include "runtime/Input.h"
#include "runtime/PlayerTable.h"
#include "runtime/PresenceStatus.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/Stats.h"

#include <optional>

namespace Nubi::Main {

int32_t matchReturnSceneId = kSceneNone;
uint16_t savedSetCounts[4] = {};
uint16_t savedHandicapRaises[4] = {};
Base* inGameScene = nullptr;
ArcadeRules* arcadePlay = nullptr;

namespace {

VynArcadePlatform cabinetPlatform;
std::optional<ArcadeRules> cabinetRules;

} // namespace

void arcadeBeginPlay(ArcadeRules::Mode mode)
{
    cabinetRules.emplace(cabinetPlatform, ArcadeSettings::current());
    cabinetRules->beginPlay(arcadePlayState.lives, mode);
    arcadePlay = &*cabinetRules;
}

void arcadeEndPlay()
{
    if (cabinetRules && arcadePlay == &*cabinetRules) arcadePlay = nullptr;
    cabinetRules.reset();
}

namespace {

constexpr uint32_t kSkipKeys = 0x0009;     // key 0 and key 7
constexpr uint32_t kPauseKey = 0x0008;     // key 7
// The flags byte of an exchange record.
constexpr uint8_t kRecordDone = 0x01;
constexpr uint8_t kRecordPause = 0x02;
constexpr uint32_t kDemoStartKeys = 0x2009;
// The arcade play's sound effects: a life taken, the single play's time up, and the fanfare
// of its finish once the music has stopped.
constexpr int32_t kSeLifeLost = 156;
constexpr int32_t kSeTimeUp = 158;
constexpr int32_t kSeFinish = 58;
constexpr int32_t kSeChallenger = 76;
constexpr int32_t kSeSkip = 72;
constexpr int32_t kSeStart = 77;

Effect::Null nullEffects;
CutIn::Null nullCutIns;

} // namespace

ExitRoute exitRoute(int reason, const ExitContext& c)
{
    // Reason 4 belongs to the endless scene's own exit; the base (like any reason it does not
    // know) ends the match as reason 6 rather than waiting in its state for ever.
    if (reason < ExitReason::GoOn || reason > ExitReason::Last || reason == ExitReason::Endless)
        reason = ExitReason::Return;
    ExitRoute r{reason, kSceneNone, SceneState::Leave, false};
    switch (reason) {
    case ExitReason::GoOn: r.nextState = SceneState::NextMatch; r.nextScene = c.currentSceneId; break;
    case ExitReason::MainMenu: r.nextScene = SceneId::MainMenu; break;
    case ExitReason::CharacterSelect: r.nextScene = SceneId::CharacterSelect; break;
    case ExitReason::ReturnMenu:
    case ExitReason::ReturnOther:
    case ExitReason::Return:
        if (c.matchKind == MatchKind::Legacy) r.nextScene = SceneId::Notice;
        else if (c.sceneKind == SceneKind::AttractDemo)
            r.nextScene = c.demoStartPressed ? SceneId::CabinetEntry : SceneId::Logo;
        else r.nextScene = c.returnSceneId;
        if (c.localLinkConnected) r.nextState = SceneState::Disconnect;
        break;
    case ExitReason::MenuScreen21: r.nextScene = SceneId::MenuScreen21; break;
    case ExitReason::Rematch: r.nextScene = c.currentSceneId; r.keepSetCounter = true; break;
    case ExitReason::MenuScreen22: r.nextScene = SceneId::MenuScreen22; r.keepSetCounter = true; break;
    case ExitReason::Title: r.nextScene = SceneId::Title; break;
    case ExitReason::NetVsTransit: r.nextScene = SceneId::NetVsTransit; break;
    default: break;
    }
    return r;
}

Base::Base(TaskBase* parent) : TaskBase(1, parent)
{
    playerCount = matchSettings.playerCount;
    sceneKind = matchSettings.sceneKind;
    matchKind = matchSettings.matchKind;
    localSlot = matchSettings.localSlot;
    setArcade(arcadePlay);
    inGameScene = this;
}

Base::~Base()
{
    // The exchange goes with the scene; the matching object's callback is taken back.
    delete exchange_;
    exchange_ = nullptr;
    if (statsMatchState().recorded) statsMatchEnd(true);
    suspendGameWorks(true);
    if (menuPause_) {
        delete menuPause_;
        menuPause_ = nullptr;
    }
    overlays_.release();
    nowloadingRelease(&loadingHeld);
    if (TaskBase* display = lifeTimerDispTask.get()) TaskBase::kill(display);
    lifeTimerDispTask.reset();
    if (inGameScene == this) inGameScene = nullptr;
}

void Base::menuOpen(int slot, int kind)
{
    menu.open = true;
    menu.slot = slot;
    menu.kind = kind;
    menu.chosen = 0;
    menu.state = MenuTask::kStateOpen;
    ++menu.opened;
    const Menu::MenuKind* k = Menu::menuKind(kind);
    menuMode_ = k ? k->mode : 0;
    // A local menu stops the play where it stands: the manager does not step the players
    // while update group 2 is paused.
    if (k && !k->result && !menuPause_) menuPause_ = taskPauseCreate(this, 0xFC, 0);
    statsMatchPause();
    if (pauseMenuService) {
        uint32_t pauseFrame = 0;
        if (manager)
            if (const Player::IPlayer* p = manager->getPlayer(slot)) pauseFrame = p->getFrame();
        pauseMenuService->open(slot, kind, pauseFrame);
    }
}

void Base::menuClose()
{
    statsMatchResume();
    if (menuPause_) {
        delete menuPause_;
        menuPause_ = nullptr;
    }
    menu.state = MenuTask::kStateClosed;
    menu.open = false;
    if (pauseMenuService) pauseMenuService->close();
}

void Base::suspendGameWorks(bool release)
{
    if (!release && !worksPause_) {
        worksPause_ = taskPauseCreate(this, 0xFC, 1);
        return;
    }
    if (release && worksPause_) {
        delete worksPause_;
        worksPause_ = nullptr;
    }
}

void Base::killGameTasks()
{
    taskKillGroup(4);
    taskKillGroup(6);
}

bool Base::allPlayersDone()
{
    const bool done = manager && manager->isDecided();
    if (done && manager->hasSets()) setGameDecided = 1;
    return done;
}

bool Base::matchIsDecided() const
{
    if (!manager || manager->getSetsToWin() < 2) return true;
    if (manager->getPlayerCount() <= 0) return false;
    for (int slot = 0; slot < manager->getPlayerCount() && slot < 4; ++slot) {
        const int wins = setCounter ? setCounter->targetOf(slot) : manager->getSetWins(slot);
        if (wins >= manager->getSetsToWin()) return true;
    }
    return false;
}

void Base::prepareEntries()
{
    if (matchKind != MatchKind::Replay) {
        for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
            MatchEntry& stored = matchSettings.entries[slot];
            if (entryIsEmpty(stored)) continue;
            MatchEntry entry = stored;
            const int draw = (entry.slotFlags & kSlotDrawMask) >> 7;
            if (draw == 2) {
                entry.character = static_cast<int32_t>(manager->random(Nubi::GameMode::kCharacterCount));
                entry.comFlags = static_cast<uint16_t>((entry.comFlags & ~kComStrengthMask) |
                                                       (characterClass(entry.character) << kComStrengthShift));
            } else if (draw == 1) {
                // From the next match on the character is drawn.
                entry.slotFlags = static_cast<uint16_t>((entry.slotFlags & ~kSlotDrawMask) | (2u << 7));
            }
            adjustEntry(entry);
            stored = entry;
        }
    }
    for (MatchEntry& e : matchSettings.entries) e.comFlags = static_cast<uint16_t>(e.comFlags & ~kComOneGame);
    onEntriesReady();
    onEntriesReady2();
}

Menu::MenuContext Base::menuContext() const
{
    Menu::MenuContext c;
    c.sceneKind = sceneKind;
    c.matchKind = matchKind;
    c.returnSceneId = matchReturnSceneId;
    c.anyHuman = false;
    for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
        const MatchEntry& e = matchSettings.entries[slot];
        if (!entryIsEmpty(e) && entryComputerNumber(e) == 0) c.anyHuman = true;
    }
    c.decided = matchIsDecided();
    c.listPlayback = matchSettings.options[MatchSettings::kListPlaybackOption] != 0;
    const BaseMatching* m = matching();
    c.connectedNotHost = isNetworkConnected() && m && !m->isHost();
    c.rated = isNetworkConnected() && networkMatchReported(m) && !m->isUnratedMatch();
    return c;
}

bool Base::waitOrSkip()
{
    if (waitFrames != 0) --waitFrames;
    const auto pressedOn = [](int record) {
        return record >= 0 && record < ::Input::kPlayerCount && (::Input::inputPlayerStates[record].trigger & kSkipKeys);
    };
    bool pressed = false;
    if (!skipGames) {
        pressed = pressedOn(::menuInputPlayer);
        // The roster's results are skipped by its players as well: by the recorded local
        // slot in a replay, else by any person's buttons (anybody's with no person in it).
        if (!pressed && sceneKind == SceneKind::Roster) {
            if (matchKind == MatchKind::Replay) {
                pressed = pressedOn(localSlot);
            } else {
                bool anyHuman = false;
                for (int slot = 0; slot < playerCount && slot < 4 && !pressed; ++slot) {
                    const MatchEntry& e = matchSettings.entries[slot];
                    if (entryIsEmpty(e) || entryComputerNumber(e) != 0) continue;
                    anyHuman = true;
                    pressed = pressedOn(e.inputSlot);
                }
                if (!anyHuman)
                    for (int i = 0; i < ::Input::kPlayerCount && !pressed; ++i) pressed = pressedOn(i);
            }
        }
    }
    if (pressed) {
        // The skip sounds like a decision; in play it follows the player's voices switch.
        const bool always = matchKind == MatchKind::Replay || sceneKind == SceneKind::AttractDemo;
        if (always || MatchSoundGate{}.isSeAllowed()) soundPlaySe(kSeSkip);
        return true;
    }
    return waitFrames == 0;
}

void Base::launchMatch()
{
    if (gameRunning) return;
    restartMatch();
    manager->beginSet();
    ++setsStarted;
    if (finishRequested)
        for (int slot = 0; slot < 4; ++slot) manager->setSetWins(slot, 0);
    gameRunning = 1;
    restartRequested = 0;
    finishRequested = 0;
    gamesInSet = 0;
    // A scene with a handicap menu keeps its request (the start wait opens the menu); the menu task
    // itself is the presentation's.
    pollHandicapRequest();
}

void Base::gameStart()
{
    // A later game of the match runs the script's main routine again.
    if (gameRunning) scriptHook("main");
    manager->setupMatch();
    launchMatch();
    onMatchStart();
    // A loading screen still shown plays its way out before the fade in.
    // (A reference the scene holds is let go there as well, also without a screen.)
    const NowloadingScreen* screen = NowloadingScreen::instance();
    const bool shown = screen && screen->requested();
    setState(shown || loadingHeld ? SceneState::LoadingLeave : SceneState::FadeIn);
}

void Base::showFinishCutIn()
{
    if (manager && manager->getCutInDisplay()) manager->getCutInDisplay()->finishCutIn();
}

void Base::showGameStartEffect()
{
    if (effectsEnabled && manager && manager->getEffectDispatcher()) manager->getEffectDispatcher()->gameStart();
}

bool Base::isGameStartEffectDone() const
{
    return !effectsEnabled || !manager || !manager->getEffectDispatcher() || manager->getEffectDispatcher()->isGameStartDone();
}

void Base::pollDemoStart()
{
    if (demoStartPressed) return;
    const bool refused = arcade_ ? arcade_->closingRefuses() : closingTimeRefusesNow();
    if (refused) return;
    for (int i = 0; i < ::Input::kPlayerCount; ++i) {
        if (!(::Input::inputPlayerStates[i].trigger & kDemoStartKeys)) continue;
        demoStartPressed = 1;
        // The press is answered as on the title: the prompt's press animation and the start sound.
        if (ArcadeSystemDisplay* display = arcadeSystemDisplay) display->pressStartPressed();
        soundPlaySe(kSeStart);
        return;
    }
}

void Base::attractStep()
{
    if (manager->isDecided() || --demoFramesLeft <= 0) {
        exitReason = ExitReason::Return;
        setState(SceneState::Leaving);
        return;
    }
    pollDemoStart();
    if (!demoStartPressed) return;
    // The demo leaves once the prompt has played its press out (at once without the display),
    // during the start call as in play.
    const ArcadeSystemDisplay* display = arcadeSystemDisplay;
    if (display && display->isPressStartShown()) return;
    exitReason = ExitReason::Return;
    setState(SceneState::Leaving);
}

int Base::pollPauseRequest()
{
    if (!menu.allowed || matchKind == MatchKind::Network || !manager) return 0;
    if (Replay::replayPlayer && Replay::replayPlayer->isSeekRequested()) return 0;
    const int menuPlayer = ::menuInputPlayer;
    const bool key = menuPlayer >= 0 && menuPlayer < ::Input::kPlayerCount &&
                     (::Input::inputPlayerStates[menuPlayer].trigger & kPauseKey);
    if (!exchange_ && isNetworkConnected()) {
        // A connected match pauses on every machine together: the machine whose player
        // pressed pause marks its record done; every machine opens the menu when it sees it.
        BaseMatching* m = matching();
        if (!m || !m->isRecordExchangeReady()) return 0;
        if (matchKind == MatchKind::Legacy) {
            uint8_t* own = m->ownExchangeRecord();
            for (int slot = 0; slot < playerCount && slot < MatchSettings::kEntries; ++slot) {
                const MatchEntry& e = matchSettings.entries[slot];
                if (entryIsEmpty(e) || entryComputerNumber(e) != 0) continue;
                const uint8_t* record = m->peerExchangeRecord(slot);
                if (!record) continue;
                if ((record[1] & kRecordPause) && !(record[1] & kRecordDone)) {
                    if (own) own[1] &= static_cast<uint8_t>(~kRecordPause);
                    manager->requestHalt(true);
                    return 0;
                }
                if (record[1] & kRecordDone) {
                    if (own) own[1] &= static_cast<uint8_t>(~(kRecordDone | kRecordPause));
                    manager->requestHalt(false);
                    return 1 + slot;
                }
            }
        }
        if (!manager->isInPlay() || manager->isHaltPending() || (!key && !pauseRequested)) return 0;
        pauseRequested = 0;
        if (matchKind == MatchKind::Legacy) {
            if (uint8_t* own = m->ownExchangeRecord()) own[1] |= kRecordDone;
            return 0;
        }
        return 1 + localSlot;
    }
    // With the message exchange a peer's pause announcement opens the menu here too; the
    // menus then agree on the one opener.
    if (exchange_) {
        const int opener = exchange_->pendingPauseOpener();
        if (opener >= 0 && opener < playerCount) return 1 + opener;
        // A pause frame stands for the machines: the computers still in play are halted on
        // the frame before it, so that every machine stops them alike.
        if (manager->mayRequestHalt()) {
            for (int slot = 0; slot < playerCount && slot < MatchSettings::kEntries; ++slot) {
                const uint32_t frame = exchange_->pauseAnnouncement(slot).frame;
                if (frame == 0) continue;
                manager->setHaltFrame(frame - 1);
                manager->requestHalt(true);
                return 0;
            }
        }
    }
    if (!manager->isInPlay()) return 0;
    if (!key && !pauseRequested) return 0;
    pauseRequested = 0;
    return 1 + localSlot;
}

void Base::openPauseMenu(int slot)
{
    soundPlaySe(74);
    menuOpen(slot, Menu::pauseMenuKind(menuContext()));
    // The peers' pause traffic starts from a clean record.
    if (isNetworkConnected()) resetMatchingGameRecord();
    suspendGameWorks(false);
    replayPauseMenu(true);
    resumeState = state;
    setState(SceneState::Menu);
}

void Base::openResultMenu(int slot)
{
    exitReason = ExitReason::GoOn;
    resumeState = SceneState::Leaving;
    setState(SceneState::Menu);
    if (arcade_) {
        // A paid play has only the network match's menu; without lives it is over.
        if (matchKind == MatchKind::Network && arcade_->lives > 0) {
            if (!menu.open) menuOpen(slot, 42);
        } else {
            endPlay();
        }
        return;
    }
    menuOpen(slot, Menu::resultMenuKind(menuContext()));
}

bool Base::handleMenuChoice()
{
    if (replaySavePending) {
        // The result menu comes back once the save flow has ended.
        if (replaySaveBusy()) return false;
        replaySavePending = 0;
        menu.chosen = 0;
        if (pauseMenuService) {
            menu.state = MenuTask::kStateReset;
            const int slot = sceneKind == SceneKind::Roster ? matchLeadInputSlot() : localSlot;
            menuOpen(slot, Menu::resultMenuKind(menuContext()));
        }
    }
    int item = menu.chosen;
    if (!networkChoiceReady(item) || item == 0) return false;
    menu.chosen = 0;
    const Menu::MenuKind* k = Menu::menuKind(menu.kind);
    const bool resultMenu = k && k->result;
    const Menu::Choice choice = menuChoice(item);
    if (choice.keepLink) keepLink = 1;
    if (item == 16) keepLink = 0;
    if (choice.restartMatch) {
        restartRequested = 1;
        finishRequested = 1;
    }
    // From the start: a watched replay stops playing before the scene restarts it.
    if ((item == 8 || item == 13) && matchKind == MatchKind::Replay) replayStopPlayback();
    if (choice.resetSetCounter) {
        // The match starts over (play again, or a replay from its start): its set counts and
        // the pictures loaded for its players go.
        if (setCounter) setCounter->reset();
        resetPlayerFlags();
    }
    switch (choice.step) {
    case Menu::Step::Resume:
        if (!resultMenu) {
            menuClose();
            suspendGameWorks(true);
            replayPauseMenu(false);
        } else {
            // Playing again after the result: the darkened screen comes back.
            fadeInAfterResult();
        }
        return true;
    case Menu::Step::Leave:
    case Menu::Step::Unknown:
        // The menu stays up (and the play frozen) until the scene leaves or, for the
        // next game, the next-match state closes it.
        exitReason = choice.exitReason;
        resumeState = SceneState::Leaving;
        return true;
    case Menu::Step::RestartHere:
        if (resultMenu) fadeInAfterResult();
        exitReason = ExitReason::GoOn;
        resumeState = SceneState::Leaving;
        return true;
    case Menu::Step::ToggleInfo:
        infoShown = !infoShown;
        if (!resultMenu) {
            menuClose();
            suspendGameWorks(true);
            replayPauseMenu(false);
        }
        return true;
    case Menu::Step::Nothing:
        return true;
    case Menu::Step::SaveReplay:
        // A save that cannot start still ends as one: its failure is told and the same result
        // menu comes back once the notice is answered, or the menu would stay without a
        // choice for good.
        replayStartSave();
        replaySavePending = 1;
        return false;
    }
    return false;
}

void Base::exitMatch(int reason)
{
    ExitContext c;
    c.sceneKind = sceneKind;
    c.matchKind = matchKind;
    c.returnSceneId = matchReturnSceneId;
    c.demoStartPressed = demoStartPressed != 0;
    c.currentSceneId = currentSceneId;
    NetworkManager* net = networkManager;
    c.localLinkConnected = net && net->phase != NetworkManager::kPhaseIdle && net->connectionOpen == 1 &&
                           net->connectionKind == NetworkManager::kConnectionLocal;
    const ExitRoute r = exitRoute(reason, c);
    exitReason = r.reason;
    setState(r.nextState);
    if (r.reason != ExitReason::GoOn) {
        // Nothing of the result stays over the scene that comes next.
        releaseResult();
        removeMatchEndFade();
    }
    if (r.reason == 0) {
        if (manager) manager->clearFinish();
        return;
    }
    nextSceneId = r.nextScene;
    if ((r.reason == 3 || r.reason == 5 || r.reason == 6) && matchKind != MatchKind::Legacy &&
        sceneKind != SceneKind::AttractDemo && matchKind != MatchKind::Network) {
        matchReturnSceneId = kSceneNone;
        if (net) net->pendingReturnMark[0] = net->pendingReturnMark[1] = 0;
    }
    // The waiting game's search for an opponent ends with it, unless the scene goes on to
    // the network match the search found.
    if (matchKind != MatchKind::Network && sceneKind == SceneKind::Endless && !(arcade_ && arcade_->singleMode()) &&
        nextSceneId != SceneId::NetVsTransit && net && net->phase != NetworkManager::kPhaseIdle)
        net->cancelMatching();
    if (setCounter) {
        if (r.keepSetCounter) {
            for (int slot = 0; slot < 4; ++slot) {
                savedSetCounts[slot] = setCounter->target[slot];
                savedHandicapRaises[slot] = manager ? manager->getHandicapRaise(slot) : 0;
            }
        } else {
            setCounter->reset();
        }
    }
    if (manager) manager->clearFinish();
}

void Base::leaveScene()
{
    if (!leaveNetworkMatch()) return;
    matchSettingsReleaseSubstitutes();
    // A match with nothing to return to goes back through the history rather than asking
    // for a scene that does not exist.
    if (nextSceneId == kSceneNone || !sceneIdValid(nextSceneId)) sceneHistory.pop();
    else sceneChangeUnwind(nextSceneId);
    setState(SceneState::Left);
}

void Base::restoreSetCounter()
{
    for (int slot = 0; slot < 4; ++slot) setCounter->restore(slot, savedSetCounts[slot]);
    for (int slot = 0; slot < playerCount && slot < 4; ++slot)
        manager->setHandicapRaise(slot, savedHandicapRaises[slot]);
    manager->applyHandicapRaises();
    // Taken once: a later match that was not restarted must not find them again.
    for (int slot = 0; slot < 4; ++slot) savedSetCounts[slot] = savedHandicapRaises[slot] = 0;
}

void Base::answerContinue(bool yes)
{
    if (arcade_) arcade_->select(yes);
}

void Base::answerQuit(bool yes)
{
    if (!arcade_ || !arcade_->quitDialogOpen) return;
    if (arcade_->answerQuit(yes) == ArcadeRules::Event::GameOver) endPlay();
    else statsMatchResume();
}

void Base::endPlay()
{
    playOver = 1;
    exitReason = ExitReason::Return;
    setState(SceneState::Leaving);
}

bool Base::isPlayTimeRunning() const
{
    if (!arcade_ || !manager) return false;
    if (state >= SceneState::Leaving) return false;
    if (arcade_->lives == 0 && arcade_->singleMode() && manager->isStopped()) return false;
    return !challengerNotice && arcade_->playTimer > 0.0f && !gameStartPending && !arcade_->dialogOpen &&
           !arcade_->continueBought;
}

void Base::offerContinue()
{
    if (arcade_->settings().continuesAllowed && !arcade_->closingRefuses() && arcade_->openContinueDialog()) {
        statsMatchPause();
        resumeState = SceneState::Leaving;
        setState(SceneState::Menu);
        return;
    }
    endPlay();
}

void Base::arcadeStart()
{
    if (sceneKind != SceneKind::Endless || matchKind == MatchKind::Network) return;
    arcade_->entry = matchSettings.entries[0];
    if (!arcade_->singleMode() && arcade_->matching) restartMatchSearch();
    arcadePlayState.rule = arcade_->rule;
    arcadePlayState.setFlag(ArcadePlayState::kSingleMode, arcade_->singleMode());
    arcadePlayState.setFlag(ArcadePlayState::kInStoreMode, arcade_->inShop());
    // The card player's uploads tell the server how this play was sold.
    arcade_->play.cardPlayer.gameMode = arcade_->modeCode();
    gameStartPending = 1;
}

void Base::arcadeStep()
{
    ArcadeRules& a = *arcade_;
    const float speed = manager->getSpeed();
    if (sceneKind == SceneKind::Endless && !playOver) {
        switch (a.checkTimer()) {
        case ArcadeRules::Event::LifeLost:
            soundPlaySe(kSeLifeLost);
            break;
        case ArcadeRules::Event::ContinueOffered:
            // No life left: nobody is to be found for this play any more.
            soundPlaySe(kSeLifeLost);
            statsMatchPause();
            if (networkManager) networkManager->cancelMatching();
            break;
        case ArcadeRules::Event::GameOver:
            soundPlaySe(kSeLifeLost);
            statsMatchPause();
            if (networkManager) networkManager->cancelMatching();
            endPlay();
            break;
        case ArcadeRules::Event::TimeUp:
            soundPlaySe(kSeTimeUp);
            statsMatchResume();
            manager->setHold(true);
            break;
        default:
            break;
        }
        if (!a.singleMode() && !playOver) {
            if (challengerNotice) {
                // The banner holds its loop, then the scene leaves (at once without the display).
                if (!challengerExit && !overlays_.challengerShown()) {
                    exitReason = ExitReason::NetVsTransit;
                    setState(SceneState::Leaving);
                    challengerExit = 1;
                }
            } else if (a.matching && matchFound()) {
                soundPlaySe(kSeChallenger);
                statsMatchPause();
                challengerNotice = 1;
                overlays_.showChallenger();
            }
        }
        if (a.singleMode()) {
            if (a.timeUp && manager->isHoldReached() && !singleContinue && !timeUpShown) {
                showFinishCutIn();
                waitFrames = 223;
                setState(SceneState::Finish);
                manager->musicStopAll(true);
                soundPlaySe(kSeFinish);
                timeUpShown = 1;
            }
            if (!newRecordShown && a.bestScore != 0 && a.bestScore < manager->queryLocalPlayer()) {
                newRecordShown = 1;
                overlays_.showNewRecord();
            }
        }
        const int menuPlayer = ::menuInputPlayer;
        const bool held = menuPlayer >= 0 && menuPlayer < ::Input::kPlayerCount &&
                          (::Input::inputPlayerStates[menuPlayer].held & kPauseKey);
        if (overlays_.quitStep(isPlayTimeRunning(), held, speed) == ArcadeRules::Event::QuitAsked) statsMatchPause();
        if (a.quitDialogOpen) {
            const bool drop = a.singleMode() ? a.playTimer <= 0.0f
                                             : (a.dialogOpen || challengerNotice || matchFound());
            if (drop) a.closeQuit();
        }
        // The timer counts last, after whatever this frame stopped it for.
        a.countTimer(speed, isPlayTimeRunning());
    }
    if (a.continueBought) giveBoughtContinue();
    switch (a.creditStep()) {
    case ArcadeRules::Event::Continued:
        // The continue's lives count up from none while the life panel is out; the play
        // gets them once the count has shown them.
        overlays_.continueLives(a.settings().livesPerContinue);
        break;
    case ArcadeRules::Event::SingleContinued:
        statsMatchEnd(true);
        // The continue may come with another character.
        resetPlayerFlags();
        restartRequested = 1;
        finishRequested = 1;
        exitReason = ExitReason::GoOn;
        singleContinue = 1;
        setState(SceneState::Leaving);
        break;
    case ArcadeRules::Event::GameOver:
        endPlay();
        break;
    default:
        break;
    }
    overlays_.continueStep();
}

void Base::giveBoughtContinue()
{
    // Nothing goes on while the new lives still count up: no timer, no search.
    if (overlays_.continueLivesCounting()) return;
    overlays_.bringLivesBack();
    ArcadeRules& a = *arcade_;
    a.giveContinue();
    if (sceneKind != SceneKind::Endless || a.singleMode()) {
        if (matchKind == MatchKind::Network) openResultMenu(localSlot);
    } else if (state != SceneState::Play) {
        restartMatchSearch();
        statsMatchResume();
    } else if (effectsEnabled && !manager->isIdle()) {
        showGameStartEffect();
        gameStartPending = 1;
    } else {
        // No start effect to wait for: the play goes on at once, or its players would
        // stand under the answered question for good.
        restartMatchSearch();
        statsMatchResume();
    }
}

void Base::markSetWinners()
{
    const uint16_t games = manager->getGamesPerSet();
    for (int slot = 0; slot < manager->getPlayerCount() && slot < 4; ++slot) {
        if (!manager->getPlayer(slot)) continue;
        MatchEntry& e = matchSettings.entries[slot];
        if (manager->getGameWins(slot) >= games) e.slotFlags = static_cast<uint16_t>(e.slotFlags | kSlotSetWinner);
        else e.slotFlags = static_cast<uint16_t>(e.slotFlags & ~kSlotSetWinner);
    }
}

void Base::networkMatchEnd()
{
    // Every network match books its result with the matching (the rating and the counts of
    // the player's data, and their upload); lives, streaks and their display belong to a paid
    // play alone.
    NetworkManager* net = networkManager;
    const int32_t livesBefore = arcade_ ? arcade_->lives : 0;
    if (manager->isDrawLimitReached()) {
        if (arcade_) arcade_->drawLimitReached();
        // The third draw ends the network match; a rated one counts as lost.
        if (net) {
            int32_t code = -24;
            BaseMatching* m = net->matching;
            if (m && !m->isUnratedMatch() && !(arcade_ && arcade_->inShop()) && net->hasOpponentRecord) {
                MatchEntry& opponent = matchSettings.entries[m->ownSlot() == 0 ? 1 : 0];
                opponent.slotFlags = static_cast<uint16_t>(opponent.slotFlags | kSlotSetWinner);
                // The loss is the cabinet's own player's, whichever seat of the match it holds
                // (on the link's guest the seat is 1 while the player is still the first).
                if (PlayerTableEntry* me = localPlayerEntry())
                    ratingAfterMatch(me->net.rating, net->opponentRating, 0, nullptr, &me->net.rating);
                net->endMatch(false);
                code = -23;
            }
            if (net->results) net->results->push(code, 2);
        }
    }
    if (!manager->isSetDecided()) {
        if (arcade_ && arcade_->lives < livesBefore) overlays_.showResultLives(livesBefore, arcade_->lives, false);
        return;
    }
    if (net) net->endMatch(true);
    if (!arcade_) {
        // The matching that closed its match on the booking still has the opponent's link
        // for the result menu.
        const BaseMatching* m = net ? net->matching : nullptr;
        if (m && !m->isNetworkMatchRunning()) resultBooked = 1;
        return;
    }
    const bool won = (matchSettings.entries[localSlot & 3].slotFlags & kSlotSetWinner) != 0;
    arcade_->networkSetDecided(won);
    // A life that went although the set was won went to the win-streak limit.
    if (arcade_->lives < livesBefore) {
        overlays_.showResultLives(livesBefore, arcade_->lives, won);
        overlays_.closeLives();
    }
}

void Base::arcadeSingleRecord()
{
    ArcadeRules& a = *arcade_;
    a.setCurrent(manager->queryLocalPlayer(), singleRecordCount());
    // The play's own best pair moves only at a continue or a restart, so the record screen
    // can still tell a new record; the card's pair of the play's rule takes the new best
    // now, for the continue and end saves and the ranking upload.
    ArcadePlayState& play = a.play;
    if (play.currentBeatsBest()) {
        CardPlayerRecord& card = play.cardPlayer;
        (play.rule == 1 ? card.classicSaScore : card.blazeSaScore) = play.saScore;
        (play.rule == 1 ? card.classicSaWins : card.blazeSaWins) = play.saWins;
    }
}

void Base::arcadeRecordDecision()
{
    if (!arcade_) {
        setState(SceneState::RankingCheck);
        return;
    }
    if (arcade_->singleMode()) {
        if (!arcade_->dialogOpen && !arcade_->quitDialogOpen) setState(SceneState::Result);
        return;
    }
    if (challengerNotice || arcade_->dialogOpen || arcade_->quitDialogOpen || arcade_->continueBought) return;
    // The waiting game starts again.
    resetPlayerFlags();
    restartRequested = 1;
    finishRequested = 1;
    exitReason = ExitReason::GoOn;
    setState(SceneState::Leaving);
}

void Base::arcadeAfterResultWindows()
{
    const int slot = sceneKind == SceneKind::Roster ? matchLeadInputSlot() : localSlot;
    overlays_.closeResultLives();
    if (!arcade_) {
        openResultMenu(slot);
        return;
    }
    if (matchKind != MatchKind::Network) {
        if (!arcade_->singleMode()) openResultMenu(slot);
        else offerContinue();
        return;
    }
    // The network match is over for this cabinet.
    if (BaseMatching* m = matching()) {
        m->leave();
        leaveRequested = 1;
    }
    overlays_.closeLives();
    if (arcade_->lives > 0) openResultMenu(slot);
    else offerContinue();
}

void Base::stepScene()
{
    if (manager) {
        elapsedFrames += manager->getSpeed();
        if (arcade_ && state < SceneState::Leave) arcadeStep();
    }
    boundSetupStep();
    followLeaderOutOfLockstep();
    switch (state) {
    case SceneState::Begin: return stateBegin();
    case SceneState::Seed: return stateSeed();
    case SceneState::SeedExchange: return stateSeedExchange();
    case SceneState::RuleOptions: return stateRuleOptions();
    case SceneState::StartBarrier: return stateStartBarrier();
    case SceneState::GameStart: return gameStart();
    case SceneState::LoadingLeave: return stateLoadingLeave();
    case SceneState::LoadingWait: return stateLoadingWait();
    case SceneState::FadeIn: return stateFadeIn();
    case SceneState::StartWait: return stateStartWait();
    case SceneState::HandicapMenu: return stateHandicapMenu();
    case SceneState::HandicapClose: return stateHandicapClose();
    case SceneState::StartCall: return stateStartCall();
    case SceneState::StartCallWait: return stateStartCallWait();
    case SceneState::Play: return statePlay();
    case SceneState::GameEnd: return stateGameEnd();
    case SceneState::Menu: return stateMenu();
    case SceneState::ConfirmLeave: return stateConfirmLeave();
    case SceneState::ConfirmLeave2: return stateConfirmLeave();
    case SceneState::SingleLoss: return stateSingleLoss();
    case SceneState::SingleLossWait: return stateSingleLossWait();
    case SceneState::Finish: return stateFinish();
    case SceneState::RecordCheck: return stateRecordCheck();
    case SceneState::RecordScreen: return stateRecordScreen();
    case SceneState::RankingCheck: return stateRankingCheck();
    case SceneState::RankingScreen: return stateRankingScreen();
    case SceneState::GameResult: return stateGameResult();
    case SceneState::NextGame: return stateNextGame();
    case SceneState::Result: return stateResult();
    case SceneState::Leaving: return stateLeaving();
    case SceneState::FadeOut: return stateFadeOut();
    case SceneState::Exit: return stateExit();
    case SceneState::NextMatch: return stateNextMatch();
    case SceneState::Leave: return leaveScene();
    case SceneState::Disconnect: return stateDisconnect();
    case SceneState::ResultWindows: return stateResultWindows();
    default: return;
    }
}

void Base::stateBegin()
{
    scriptHook("main");
    setupMatch();
    if (!manager) {
        // Nothing to play: leave as an ended match.
        exitMatch(ExitReason::Return);
        return;
    }
    netHooks_.gameMode = gameMode;
    // A paid play shows its lives over every match it plays: its waiting game, and the network
    // matches it finds (whose result takes lives and may ask for a continue).
    if (arcade_ && (sceneKind == SceneKind::Endless || matchKind == MatchKind::Network))
        overlays_.create(this, *arcade_, arcade_->singleMode());
    if (setCounter) restoreSetCounter();
    // Three drawn games end a network match.
    if (matchKind == MatchKind::Network) manager->setDrawLimit(3);
    if (arcade_) arcadeStart();
    setState(SceneState::Seed);
}

void Base::stateSeed()
{
    // The peers' game exchange runs before a game is set up.
    if (isNetworkConnected() && matching() && !matching()->isGameExchangeActive()) return;
    if (!seedSendPending_ && replayGameBegin()) {
        setState(SceneState::SeedExchange);
        return;
    }
    if (!seedStep()) return;
    replaySeedChosen();
    if (newMatch && matchKind != MatchKind::Replay && sceneKind != SceneKind::AttractDemo) statsMatchBegin();
    // The per-game arcade flags.
    timeUpShown = 0;
    challengerNotice = 0;
    challengerExit = 0;
    winStreakCounted = 0;
    if (arcade_) arcade_->timeUp = false;
    if (singleContinue && arcade_) {
        arcade_->restartSingle();
        overlays_.showScore(arcade_->bestScore);
        gameStartPending = 1;
        newRecordShown = 0;
        singleContinue = 0;
    }
    if (manager->hasSets()) setGameDecided = 1;
    seedExchangeBegun_ = 0;
    setState(SceneState::SeedExchange);
}

void Base::stateSeedExchange()
{
    if (!seedExchange()) return;
    // A network match's seed is the one the exchange agreed on, not the one drawn here.
    if (isNetworkMatch()) replaySeedChosen();
    if (!gameRunning) {
        prepareEntries();
        replayEntriesFinal();
    }
    handshakeCounter = 0;
    ruleTurnWritten_ = 0;
    setState(newMatch ? SceneState::RuleOptions : SceneState::GameStart);
}

void Base::stateRuleOptions()
{
    if (!ruleOptionsHandshake()) return;
    setState(SceneState::StartBarrier);
}

void Base::stateStartBarrier()
{
    if (isNetworkMatch() && !syncBarrier(18)) return;
    // The peers have met at a game's start: the match is being played (an abort from here on
    // books it; before, nothing was played).
    if (isNetworkMatch()) matching()->notePlayBegun();
    replayRuleOptionsFinal();
    gameStart();
}

void Base::stateLoadingLeave()
{
    if (NowloadingScreen* screen = NowloadingScreen::instance()) screen->leave();
    setState(SceneState::LoadingWait);
}

void Base::stateLoadingWait()
{
    // The screen stays up, and keeps being stepped by the frame, until its "out" has played.
    if (const NowloadingScreen* screen = NowloadingScreen::instance())
        if (screen->state != 2 || !screen->outFinished()) return;
    // The last reference closes the screen's request.
    nowloadingRelease(&loadingHeld);
    // The demo's press-start prompt gave way to the loading screen and does not come back
    // over the demo's play.
    if (sceneKind == SceneKind::AttractDemo)
        if (ArcadeSystemDisplay* display = arcadeSystemDisplay) display->hidePressStart();
    setState(SceneState::FadeIn);
}

void Base::stateFadeIn()
{
    // The game comes in from the black the last one left through; a replay's seek plays
    // its game again without the fades.
    if (!replaySeekRunning() && !fadeStepIn(kFadeInFrames)) return;
    if (manager->isMusicOn()) matchSound().channelPlay(0);
    setState(SceneState::StartWait);
}

void Base::stateStartWait()
{
    // The hold first: a barrier passed is left at once, never met a second time.
    if (holdAtStart || !syncBarrier(19)) return;
    if (skipGames) {
        setState(SceneState::GameEnd);
    } else if (handicapRequested) {
        ++handicapMenuOpenings;
        handicapRequested = 0;
        setState(SceneState::HandicapMenu);
    } else {
        setState(SceneState::StartCall);
    }
}

void Base::stateHandicapMenu()
{
    // The scene's handicap menu runs until every level is chosen; the peers then meet.
    if (!stepHandicapMenu()) return;
    if (!syncBarrier(21)) return;
    // What the menu carried between the machines is spent.
    if (exchange_) exchange_->clearMenuQueues();
    if (isNetworkConnected()) resetMatchingGameRecord();
    setState(SceneState::HandicapClose);
}

void Base::stateHandicapClose()
{
    // The menu may have changed the players' levels: the replay must play the game with them.
    replayEntriesFinal();
    setState(SceneState::StartCall);
}

void Base::stateStartCall()
{
    manager->applySlotKinds();
    // The computers think through the start call, so that their first pieces come in with
    // everybody's at the start (the manager keeps what they think before it the same
    // however long the call shows).
    manager->wakeThinkAll();
    showGameStartEffect();
    setState(SceneState::StartCallWait);
    stateStartCallWait();
}

void Base::stateStartCallWait()
{
    // Play starts when the start call has ended; until then the scene's own frame work
    // (pause, the attract demo's clock) runs on as in play.
    if (isGameStartEffectDone()) {
        setGameDecided = 0;
        if (exchange_) {
            // No play without the lead the host chose: it decides on which frame every
            // attack lands. A host that never sent one ends the match.
            if (!exchange_->requireAgreedLead()) return;
            // Every input channel starts again from frame 1 under the next generation; from
            // here on no seed or rule option is taken until the game has stopped.
            exchange_->resetInputs();
            exchange_->closeHandshake();
        }
        manager->start();
        replayPlayStart();
        // A scripted match's play routine runs once, as play starts.
        scriptHook("phase_nubi_main");
        presenceStatus.update();
        gameStartPending = 0;
        setState(SceneState::Play);
    }
    // The play's frame work runs in the same frame, also while the call is still up.
    statePlay();
}

void Base::statePlay()
{
    if (sceneKind == SceneKind::AttractDemo) {
        // The demo's frames count from its start call on, whether or not the call has
        // ended; a start press ends it at once, while the call is still up too.
        attractStep();
        return;
    }
    if (state == SceneState::StartCallWait) {
        // Nothing plays yet: only a pause may be asked for.
        if (const int slot = pollPauseRequest()) openPauseMenu(slot - 1);
        return;
    }
    if (replayPlayCheck()) return;
    if (allPlayersDone()) {
        setState(SceneState::GameEnd);
        return;
    }
    if (const int slot = pollPauseRequest()) {
        openPauseMenu(slot - 1);
        return;
    }
    if (arcade_ && sceneKind == SceneKind::Endless && matchKind != MatchKind::Network && gameStartPending &&
        !manager->isIdle() && isGameStartEffectDone()) {
        restartMatchSearch();
        statsMatchResume();
        gameStartPending = 0;
    }
}

void Base::stateGameEnd()
{
    if (!manager->isStopped() || !syncBarrier(25)) {
        if (const int slot = pollPauseRequest()) openPauseMenu(slot - 1);
        return;
    }
    replayGameEnd();
    if (manager->isSetDecided()) {
        markSetWinners();
        onSetDecided();
        replaySetDecided();
        if (sceneKind != SceneKind::AttractDemo && matchKind != MatchKind::Replay) statsMatchEnd(false);
        if (arcade_ && arcade_->singleMode()) {
            // A lost game of the single arcade play is not yet its end: the loss wait decides
            // whether a new game follows or the finish.
            waitFrames = 120;
            setState(SceneState::SingleLoss);
        } else {
            showFinishCutIn();
            waitFrames = 223;
            setState(SceneState::Finish);
        }
    } else {
        waitFrames = 180;
        setState(SceneState::GameResult);
    }
}

void Base::stateMenu()
{
    if (arcade_ && arcade_->dialogOpen) return;
    if (handleMenuChoice()) setState(resumeState);
}

void Base::stateConfirmLeave()
{
    // Leaving confirmed by the scene (the base confirms at once).
    exitReason = ExitReason::Return;
    setState(SceneState::Leaving);
}

void Base::stateSingleLoss()
{
    if (arcade_) arcade_->loseSingleGame();
    soundPlaySe(kSeLifeLost);
    setState(SceneState::SingleLossWait);
}

void Base::stateSingleLossWait()
{
    if (waitFrames > 0) {
        --waitFrames;
        return;
    }
    if (!arcade_ || arcade_->lives <= 0) {
        showFinishCutIn();
        waitFrames = 223;
        setState(SceneState::Finish);
        return;
    }
    if (arcade_->dialogOpen || arcade_->quitDialogOpen) return;
    arcade_->setCurrent(manager->queryLocalPlayer(), singleRecordCount());
    if (arcade_->playTimer > 0.0f) {
        // Lives and time left: a new endless game.
        statsMatchEnd(true);
        resetPlayerFlags();
        restartRequested = 1;
        finishRequested = 1;
        exitReason = ExitReason::GoOn;
        waitFrames = 0;
        setState(SceneState::Leaving);
    } else {
        // The time ran out while the lost game waited: the play finishes as at its time up.
        showFinishCutIn();
        waitFrames = 223;
        setState(SceneState::Finish);
        manager->musicStopAll(true);
        soundPlaySe(kSeFinish);
    }
}

void Base::stateFinish()
{
    if (replayPlayedLastGame()) {
        // A watched replay's finish lasts until the replay has played its data out, and no
        // button cuts it; there is no record screen after it. A replay that no longer plays
        // as it was recorded (its last game stopped with data left) is not held there for
        // ever: the finish's own wait ends it.
        if (!replayShownToTheEnd() && waitFrames > 0) {
            --waitFrames;
            return;
        }
        waitFrames = 0;
        setState(SceneState::RankingCheck);
        return;
    }
    if (waitOrSkip()) {
        waitFrames = 0;
        setState(SceneState::RecordCheck);
    }
}

void Base::stateRecordCheck()
{
    if (hasRecordScreen()) {
        if (arcade_ && arcade_->singleMode()) arcadeSingleRecord();
        waitFrames = 180;
        setState(SceneState::RecordScreen);
    } else {
        setState(SceneState::RankingCheck);
    }
}

void Base::stateRecordScreen()
{
    if (isRecordScreenDone() || waitFrames <= 0) arcadeRecordDecision();
    else --waitFrames;
}

void Base::stateRankingCheck()
{
    if (matchKind != MatchKind::Replay && hasRankingScreen()) {
        waitFrames = 300;
        setState(SceneState::RankingScreen);
    } else {
        setState(SceneState::NextGame);
    }
}

void Base::stateRankingScreen()
{
    if (isRankingScreenDone()) setState(SceneState::NextGame);
}

void Base::stateGameResult()
{
    if (waitOrSkip()) {
        waitFrames = 0;
        manager->musicStopAll(false);
        setState(manager->isSetDecided() ? SceneState::RecordCheck : SceneState::NextGame);
    }
}

void Base::stateNextGame()
{
    // The host's seed for the next game may come as soon as the peers have met here.
    if (exchange_) exchange_->openHandshake();
    if (waitFrames != 0 && !waitOrSkip()) return;
    if (!syncBarrier(26)) return;
    if (matchKind == MatchKind::Network) networkMatchEnd();
    if (manager->isSetDecided()) {
        setState(SceneState::Result);
    } else {
        ++gamesInSet;
        exitReason = skipGames ? 6 : 0;
        setState(SceneState::Leaving);
    }
}

void Base::stateResult()
{
    restartRequested = 1;
    if (setCounter) {
        for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
            const int count = SetCounter::countOf(slot);
            if (count < 0) continue;
            // A network match's counter runs on over its rematches; any other match's counts
            // are this match's set wins.
            const int before = matchKind == MatchKind::Network ? setCounter->target[count] : 0;
            const int sum = before + manager->getSetWins(slot);
            setCounter->set(count, static_cast<uint16_t>(sum > 100 ? 100 : sum));
        }
        // No result presentation shows the won set yet: the plates take it at once.
        setCounter->showWins();
    }
    presenceStatus.update();
    fadeOutForResult();
    if (hasResultScreen() && stepResult(false)) {
        exitReason = ExitReason::Return;
        setState(SceneState::ResultWindows);
    } else {
        openResultMenu(sceneKind == SceneKind::Roster ? matchLeadInputSlot() : localSlot);
    }
}

void Base::stateLeaving()
{
    if (isFinished()) manager->musicStopAll(true);
    setState(SceneState::FadeOut);
    stateFadeOut();
}

void Base::stateFadeOut()
{
    if (!replaySeekRunning() && !fadeStepOut(kFadeOutFrames)) return;
    setState(SceneState::Exit);
}

bool Base::replaySeekRunning() const
{
    const Replay::Player* p = Replay::replayPlayer;
    return p && (p->isSeekRequested() || p->seekMode != Replay::Player::kSeekNone);
}

void Base::stateExit()
{
    waitFrames = 0;
    exitMatch(exitReason);
}

void Base::stateNextMatch()
{
    if (waitFrames != 0) {
        --waitFrames;
        return;
    }
    if (menu.open) menuClose();
    suspendGameWorks(true);
    killGameTasks();
    manager->endMatch();
    if (restartRequested) {
        endMatch();
        // The cut-in display hears of the restart through the manager, then the scene.
        manager->forwardToCutIn();
        onMatchRestart();
        gameRunning = 0;
    }
    setState(SceneState::Seed);
}

void Base::stateDisconnect()
{
    if (networkManager) networkManager->disconnect();
    setState(SceneState::Leave);
}

void Base::stateResultWindows()
{
    if (!isResultDone()) return;
    // The windows are done: none of them stays up behind the menu, the continue question or
    // the next game.
    closeResultPanels();
    releaseResult();
    arcadeAfterResultWindows();
}

HeadlessScene::HeadlessScene(TaskBase* parent, bool messageExchange) : Base(parent)
{
    setCounter = &ownSetCounter_;
    createReplayWorks();
    if (messageExchange) createMessageExchange();
}

void HeadlessScene::setupMatch()
{
    if (manager || playerCount < 1) return;
    const int rule = matchSettings.rule == 0 ? 0 : 1;
    const int players = playerCount < 1 ? 1 : (playerCount > 4 ? 4 : playerCount);
    manager = new P2P::ManagerDS(this, rule, players);
    manager->setEffectDispatcher(&nullEffects);
    manager->setCutInDisplay(&nullCutIns);
    if (rule == 1) gameMode = new GameMode::Nubi2Mode(this);
    else gameMode = new GameMode::BlazeMode(this);
}

} // namespace Nubi::Main
