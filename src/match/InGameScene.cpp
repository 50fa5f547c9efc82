#include "match/InGameScene.h"

#include "match/ArcadePlay.h"
#include "match/MatchSettings.h"
#include "match/NubiManager.h"
#include "rules/GameMode.h"
#include "rules/MatchServices.h"
#include "runtime/Input.h"
#include "runtime/Random.h"
#include "runtime/Scene.h"

namespace Nubi::Main {

int32_t matchReturnSceneId = kSceneNone;
Base* inGameScene = nullptr;

namespace {

constexpr uint32_t kSkipKeys = 0x0009;     // key 0 and key 7
constexpr uint32_t kPauseKey = 0x0008;     // key 7
constexpr uint32_t kDemoStartKeys = 0x2009;

Effect::Null nullEffects;
CutIn::Null nullCutIns;

} // namespace

ExitRoute exitRoute(int reason, const ExitContext& c)
{
    // Reason 4 belongs to the endless scene's own exit; the base (like any reason it does not
    // know) ends the match as reason 6 rather than waiting in its state for ever.
    if (reason < 0 || reason > 11 || reason == 4) reason = 6;
    ExitRoute r{reason, kSceneNone, 34, false};
    switch (reason) {
    case 0: r.nextState = 33; r.nextScene = c.currentSceneId; break;
    case 1: r.nextScene = 5; break;
    case 2: r.nextScene = 7; break;
    case 3:
    case 5:
    case 6:
        if (c.matchKind == 1) r.nextScene = 1;
        else if (c.sceneKind == 3) r.nextScene = c.demoStartPressed ? 25 : 0;
        else r.nextScene = c.returnSceneId;
        if (c.localLinkConnected) r.nextState = 35;
        break;
    case 7: r.nextScene = 12; break;
    case 8: r.nextScene = c.currentSceneId; r.keepSetCounter = true; break;
    case 9: r.nextScene = 13; r.keepSetCounter = true; break;
    case 10: r.nextScene = 3; break;
    case 11: r.nextScene = 27; break;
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
    inGameScene = this;
}

Base::~Base()
{
    suspendGameWorks(true);
    if (inGameScene == this) inGameScene = nullptr;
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
    return manager && manager->isDecided();
}

bool Base::matchIsDecided() const
{
    if (!manager || manager->getSetsToWin() < 2) return true;
    if (manager->getPlayerCount() <= 0) return false;
    for (int slot = 0; slot < manager->getPlayerCount() && slot < 4; ++slot)
        if (manager->getSetWins(slot) >= manager->getSetsToWin()) return true;
    return false;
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
    c.connectedNotHost = link_ && link_->isConnected() && !link_->isHost();
    return c;
}

bool Base::waitOrSkip()
{
    if (waitFrames != 0) --waitFrames;
    bool pressed = false;
    if (!skipGames) {
        const int menuPlayer = ::menuInputPlayer;
        if (menuPlayer >= 0 && menuPlayer < ::Input::kPlayerCount &&
            (::Input::inputPlayerStates[menuPlayer].trigger & kSkipKeys))
            pressed = true;
        bool anyHuman = false;
        for (int slot = 0; slot < playerCount && slot < 4 && !pressed; ++slot) {
            const MatchEntry& e = matchSettings.entries[slot];
            if (entryIsEmpty(e) || entryComputerNumber(e) != 0) continue;
            anyHuman = true;
            if (e.inputSlot < ::Input::kPlayerCount && (::Input::inputPlayerStates[e.inputSlot].trigger & kSkipKeys))
                pressed = true;
        }
        if (!anyHuman)
            for (int i = 0; i < ::Input::kPlayerCount && !pressed; ++i)
                if (::Input::inputPlayerStates[i].trigger & kSkipKeys) pressed = true;
    }
    return pressed || waitFrames == 0;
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
}

bool Base::seedStep()
{
    const bool network = link_ && link_->isConnected();
    if (!seedSendPending_) {
        randState = randStep(randState);
        lastSeed = randState >> 16;
        if (!network) {
            manager->setSeed(lastSeed);
            return true;
        }
        if (!link_->isHost()) return true;
        manager->setSeed(lastSeed);
    }
    // A refused send is tried again with the same seed: the manager already holds it.
    if (!link_->sendSeed(lastSeed)) {
        seedSendPending_ = 1;
        ++seedSendRetries;
        return false;
    }
    seedSendPending_ = 0;
    return true;
}

void Base::gameStart()
{
    manager->setupMatch();
    launchMatch();
    onGameStart();
    state = 8;  // no loading screen in this form
}

void Base::attractStep()
{
    if (manager->isDecided() || --demoFramesLeft <= 0) {
        exitReason = 6;
        state = 30;
        return;
    }
    if (!demoStartPressed) {
        const bool refused = arcade_ && arcade_->closingRefuses();
        if (!refused)
            for (int i = 0; i < ::Input::kPlayerCount; ++i)
                if (::Input::inputPlayerStates[i].trigger & kDemoStartKeys) demoStartPressed = 1;
        return;
    }
    // The press-start prompt has no layout here: it counts as hidden at once.
    exitReason = 6;
    state = 30;
}

int Base::pollPauseRequest()
{
    if (!menu.allowed || matchKind == 2 || !manager) return 0;
    if (!manager->isInPlay()) return 0;
    const int menuPlayer = ::menuInputPlayer;
    const bool key = menuPlayer >= 0 && menuPlayer < ::Input::kPlayerCount &&
                     (::Input::inputPlayerStates[menuPlayer].trigger & kPauseKey);
    if (!key && !pauseRequested) return 0;
    pauseRequested = 0;
    return 1 + localSlot;
}

void Base::openPauseMenu(int slot)
{
    menu.open = true;
    menu.slot = slot;
    menu.kind = Menu::pauseMenuKind(menuContext());
    menu.chosen = 0;
    ++menu.opened;
    const Menu::MenuKind* k = Menu::menuKind(menu.kind);
    menuMode_ = k ? k->mode : 0;
    suspendGameWorks(false);
    replayPauseMenu(true);
    resumeState = state;
    state = 16;
}

void Base::openResultMenu(int slot)
{
    exitReason = 0;
    resumeState = 30;
    menu.open = true;
    menu.slot = slot;
    menu.kind = Menu::resultMenuKind(menuContext());
    menu.chosen = 0;
    ++menu.opened;
    const Menu::MenuKind* k = Menu::menuKind(menu.kind);
    menuMode_ = k ? k->mode : 0;
    state = 16;
}

bool Base::handleMenuChoice()
{
    if (replaySavePending) {
        // The result menu comes back once the save flow has ended.
        if (replaySaveBusy()) return false;
        replaySavePending = 0;
        menu.chosen = 0;
    }
    const int item = menu.chosen;
    if (item == 0) return false;
    menu.chosen = 0;
    const Menu::MenuKind* k = Menu::menuKind(menu.kind);
    const bool resultMenu = k && k->result;
    Menu::ChoiceContext cc;
    cc.menuMode = menuMode_;
    cc.internetMatch = false;  // no internet play in this form
    const Menu::Choice choice = Menu::chooseItem(item, cc);
    if (choice.restartMatch) {
        restartRequested = 1;
        finishRequested = 1;
    }
    if (choice.resetSetCounter)
        for (uint16_t& c : savedSetCounts) c = 0;
    switch (choice.step) {
    case Menu::Step::Resume:
        if (!resultMenu) {
            menu.open = false;
            suspendGameWorks(true);
            replayPauseMenu(false);
        }
        return true;
    case Menu::Step::Leave:
    case Menu::Step::Unknown:
        exitReason = choice.exitReason;
        resumeState = 30;
        menu.open = false;
        return true;
    case Menu::Step::RestartHere:
        exitReason = 0;
        resumeState = 30;
        menu.open = false;
        return true;
    case Menu::Step::ToggleInfo:
        infoShown = !infoShown;
        if (!resultMenu) {
            menu.open = false;
            suspendGameWorks(true);
            replayPauseMenu(false);
        }
        return true;
    case Menu::Step::Nothing:
        return true;
    case Menu::Step::SaveReplay:
        // Without a replay to save nothing is queued and the save is not pending; the
        // failure is shown and the same result menu stays open.
        if (replayStartSave()) replaySavePending = 1;
        else replaySaveFailureShown = 1;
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
    const ExitRoute r = exitRoute(reason, c);
    exitReason = r.reason;
    state = r.nextState;
    if (r.reason == 0) return;
    nextSceneId = r.nextScene;
    if ((r.reason == 3 || r.reason == 5 || r.reason == 6) && matchKind != 1 && sceneKind != 3)
        matchReturnSceneId = kSceneNone;
    if (!r.keepSetCounter)
        for (uint16_t& count : savedSetCounts) count = 0;
}

void Base::leaveScene()
{
    matchSettingsReleaseSubstitutes();
    // A match with nothing to return to goes back through the history rather than asking
    // for a scene that does not exist.
    if (nextSceneId == kSceneNone || !sceneIdValid(nextSceneId)) sceneHistory.pop();
    else sceneChangeUnwind(nextSceneId);
    state = 41;
}

void Base::answerContinue(bool yes)
{
    if (!arcade_) return;
    if (arcade_->answer(yes) == ArcadeRules::Event::GameOver) {
        playOver = 1;
        exitReason = 6;
        state = 30;
    }
}

void Base::stepScene()
{
    if (manager) {
        elapsedFrames += manager->getSpeed();
        if (arcade_ && sceneKind == 2 && !playOver) {
            const bool running = state == 14 && manager->isRunning();
            if (arcade_->step(manager->getSpeed(), running) == ArcadeRules::Event::GameOver) {
                playOver = 1;
                exitReason = 6;
                state = 30;
            }
        }
        if (arcade_) arcade_->creditStep();
    }
    switch (state) {
    case 0:
        setupMatch();
        if (!manager) {
            // Nothing to play: leave as an ended match.
            exitMatch(6);
            return;
        }
        state = 1;
        break;
    case 1:
        if (!seedSendPending_ && replayGameBegin()) {
            state = 2;
            break;
        }
        if (!seedStep()) return;
        replaySeedChosen();
        state = 2;
        break;
    case 2:
        if (!gameRunning) {
            replayEntriesFinal();
            for (MatchEntry& e : matchSettings.entries)
                e.comFlags = static_cast<uint16_t>(e.comFlags & ~0x02u);
        }
        state = newMatch ? 3 : 5;
        break;
    case 3:
        // Rule options: nothing to agree on without peers.
        state = 4;
        break;
    case 4:
        replayRuleOptionsFinal();
        gameStart();
        break;
    case 5:
        gameStart();
        break;
    case 6:
    case 7:
        state = 8;
        break;
    case 8:
        state = 9;
        break;
    case 9:
        if (holdAtStart) return;
        state = skipGames ? 15 : 12;
        break;
    case 12:
        manager->applySlotKinds();
        manager->wakeThinkAll();
        state = 13;
        [[fallthrough]];
    case 13:
        manager->start();
        replayPlayStart();
        state = 14;
        [[fallthrough]];
    case 14:
        if (sceneKind == 3) {
            attractStep();
            return;
        }
        if (replayPlayCheck()) return;
        if (allPlayersDone()) {
            state = 15;
            return;
        }
        if (const int slot = pollPauseRequest()) openPauseMenu(slot - 1);
        break;
    case 15:
        if (!manager->isStopped()) {
            if (const int slot = pollPauseRequest()) openPauseMenu(slot - 1);
            return;
        }
        replayGameEnd();
        if (manager->isSetDecided()) {
            replaySetDecided();
            waitFrames = 223;
            state = 22;
        } else {
            waitFrames = 180;
            state = 27;
        }
        break;
    case 16:
        if (arcade_ && arcade_->dialogOpen) return;
        if (handleMenuChoice()) state = resumeState;
        break;
    case 22:
        // A played replay's last game may leave its streams unread: the wait or a button
        // ends it as well.
        if (waitOrSkip() || replayShownToTheEnd()) {
            waitFrames = 0;
            state = 23;
        }
        break;
    case 23:
        state = 25;
        break;
    case 25:
        state = 28;
        break;
    case 27:
        if (waitOrSkip()) {
            waitFrames = 0;
            manager->musicStopAll(false);
            state = manager->isSetDecided() ? 23 : 28;
        }
        break;
    case 28:
        if (waitFrames != 0 && !waitOrSkip()) return;
        if (manager->isSetDecided()) {
            state = 29;
        } else {
            ++gamesInSet;
            exitReason = skipGames ? 6 : 0;
            state = 30;
        }
        break;
    case 29:
        restartRequested = 1;
        for (int slot = 0; slot < playerCount && slot < 4; ++slot) {
            const uint16_t wins = manager->getSetWins(slot);
            savedSetCounts[slot] = wins > 100 ? 100 : wins;
        }
        if (hasResultScreen() && openResultWindows(false)) {
            exitReason = 6;
            state = 38;
        } else {
            openResultMenu(sceneKind == 4 ? matchLeadInputSlot() : localSlot);
        }
        break;
    case 30:
        if (isFinished()) manager->musicStopAll(true);
        state = 31;
        [[fallthrough]];
    case 31:
        state = 32;  // no fade in this form: black at once
        break;
    case 32:
        waitFrames = 0;
        exitMatch(exitReason);
        break;
    case 33:
        if (waitFrames != 0) {
            --waitFrames;
            return;
        }
        menu.open = false;
        suspendGameWorks(true);
        killGameTasks();
        manager->endMatch();
        if (restartRequested) {
            endMatch();
            gameRunning = 0;
        }
        state = 1;
        break;
    case 34:
        leaveScene();
        break;
    case 35:
        state = 34;
        break;
    case 38:
        if (areResultWindowsDone()) openResultMenu(localSlot);
        break;
    case 10:
    case 11:
        // No handicap menu here: the choice is taken as made.
        state = 12;
        break;
    default:
        break;
    }
}

HeadlessScene::HeadlessScene(TaskBase* parent) : Base(parent)
{
    createReplayWorks();
}

void HeadlessScene::setupMatch()
{
    if (manager) return;
    const int rule = matchSettings.rule == 0 ? 0 : 1;
    const int players = playerCount < 1 ? 1 : (playerCount > 4 ? 4 : playerCount);
    manager = new P2P::ManagerDS(this, rule, players);
    manager->setEffectDispatcher(&nullEffects);
    manager->setCutInDisplay(&nullCutIns);
    if (rule == 1) new GameMode::Nubi2Mode(this);
    else new GameMode::BlazeMode(this);
}

} // namespace Nubi::Main
