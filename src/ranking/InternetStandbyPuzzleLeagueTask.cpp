// The league match standby's states, messages, countdown and input. The panels are in
// InternetStandbyPuzzleLeagueTaskPanels.cpp.

#include "ranking/InternetStandbyPuzzleLeagueTask.h"

#include <cstring>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResTex.h"
#include "lobby/InternetStandbyGreeting.h"
#include "lobby/LobbySceneParts.h"
#include "lobby/StandbyMatching.h"
#include "lobby/StandbyPanelParts.h"
#include "match/MatchSetup.h"
#include "menu/CursorTable.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MainMenuSeq.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "online/MatchSettings.h"
#include "ranking/InternetGreetingData.h"
#include "ranking/LeagueStandbyMessage.h"
#include "ranking/RateListData.h"
#include "rules/RuleOptions.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kArchive = "internet/standby_puzzleleague.narc";
constexpr const char* kScene = "standby_puzzleleague";
constexpr int32_t kProfilePopup = 3;
constexpr int32_t kGuideCaption = 18;
constexpr int32_t kSeGroupRequest = 2;
constexpr int32_t kVoiceBanks[] = {1, 2};
constexpr int32_t kRuleClassic = 1;  // matchSettings.rule
constexpr int32_t kRuleBlaze = 0;

// A home entry whose four neighbours are dummies: a direction becomes a cursor move to 1-4
// (up, down, left, right), which the screen turns into its own move and refuses.
constexpr CursorTableEntry kCursorEntries[] = {
    {"home", 1, 2, 3, 4, 0, 0, 0, 0, 29},
    {"up", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"down", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"left", -1, -1, -1, -1, 0, 0, 0, 0, 29},
    {"right", -1, -1, -1, -1, 0, 0, 0, 0, 29},
};
constexpr CursorTable kCursorTable = {kCursorEntries, 5};
// These are positions in kCursorEntries, since a refused move arrives in onCursorMoved as the
// index of the entry it was heading for. Reordering the table means changing them too.
constexpr int32_t kCursorLeft = 3;
constexpr int32_t kCursorRight = 4;

} // namespace

// Loads the scene and its parts, but leaves input off and the receive callback unset. Both wait
// for stepSetUp, which runs once onEnter has put the screen in kSetUp and the matching is no
// longer busy.
InternetStandbyPuzzleLeagueTask::InternetStandbyPuzzleLeagueTask(TaskBase* parent, MessageManager* const*)
    : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kCursorTable);
    cursor = prevCursor = 0;
    cursorMoved = 0;
    inputEnabled = 0;
    lobbySceneLoad(this, kArchive, kScene);
    // The scene moves in the screen's own update, between the menu's step and the screen's:
    // what the screen reads of its animations is this frame's, however often it is drawn.
    if (scenePlayer) scenePlayer->playerFlags |= playerflag::kNoUpdateOnEnqueue;

    layerLists = new InternetFlitmarkExt(3);
    layerLists->addList(scenePlayer, "button", 2, nullptr);
    layerLists->addList(scenePlayer, "mark_ok", 2, nullptr);
    layerLists->addList(scenePlayer, "latency_icon", 2, nullptr);
    for (int side = 0; side < kSides; ++side) {
        // Both ready marks start hidden. setReadyMark unhides a mark when it is first lit.
        if (Flitmark::LayerHandle mark = listLayer("mark_ok", side)) mark->setHidden(true);
        if (Flitmark::LayerHandle icon = listLayer("latency_icon", side)) icon->setHidden(true);
    }
    setButtonLogo(kButtonGreeting, 0);
    setButtonLogo(kButtonReady, readyLogo);
    popupPlayUnlessCurrent(listLayer("button", kButtonGreeting), "off");
    popupPlayUnlessCurrent(listLayer("button", kButtonReady), "on");

    popups[0] = popupCreateCommon(kProfilePopup, this);
    popupCount = 1;
    guideCaption = kGuideCaption;
    whiteBoxVisible = 1;

    greetingList = new Internet::Greeting::InternetGreetingData();
    if (StandbyMatching* matching = standbyMatching()) {
        // Any index other than 1 counts as side 0, so localIndex is valid for the two-element side
        // arrays even before the matching has given a real one. stepSetUp reads it again.
        localIndex = matching->localIndex() == 1 ? 1 : 0;
        matching->makeRuleInfo(localRuleInfo);
    }
    buildPanels();
    // Not handled here: stepScreenEvent passes it to onPressFinished once the entry animations
    // have ended, and only then is the second bit of screenFlags set.
    pendingScreenEvent = kPressIn;
    showCountdown();
    enterVoiceBanks();
    soundLoadSeGroup(kSeGroupRequest);
    soundPlayBgm(kBgmOnlineMenu);
}

InternetStandbyPuzzleLeagueTask::~InternetStandbyPuzzleLeagueTask()
{
    // The callback carries a raw pointer to this screen, so it is taken away before anything
    // receive could touch is destroyed.
    removeHandler();
    if (TaskBase* open = picker.get()) TaskBase::kill(open);
    for (int side = 0; side < kSides; ++side) {
        // The scene player's override is cleared before the balloon texture behind it is deleted,
        // so the player is not left pointing at a freed texture.
        if (scenePlayer) scenePlayer->setTextureOverride(6 + side, nullptr, false);
        delete balloonTexture[side];
        balloonTexture[side] = nullptr;
    }
    // The lists hold layers of the scene player, so they go before lobbySceneRelease gives up the
    // scene.
    delete layerLists;
    layerLists = nullptr;
    lobbySceneRelease(this);
    delete rateList;
    rateList = nullptr;
    delete greetingList;
    greetingList = nullptr;
}

// Makes sure each bank of kVoiceBanks is in a voice slot. A bank already held is left alone,
// otherwise it goes into the first slot whose id is -1. With no free slot the bank is skipped and
// the screen carries on without it.
void InternetStandbyPuzzleLeagueTask::enterVoiceBanks()
{
    if (!soundSystem) return;
    for (int32_t bank : kVoiceBanks) {
        bool held = false;
        int empty = -1;
        for (int slot = 0; slot < kSoundVoiceBankSlots; ++slot) {
            const int32_t id = soundSystem->voiceBanks[slot].bankId;
            held = held || id == bank;
            if (id == -1 && empty == -1) empty = slot;
        }
        if (!held && empty != -1) soundSystem->loadVoiceBank(empty, bank);
    }
}

// -- Frame ---------------------------------------------------------------------------------

void InternetStandbyPuzzleLeagueTask::onEnter() { standbyState = kSetUp; }

void InternetStandbyPuzzleLeagueTask::update() { stepFrame(); }

// One frame, in a fixed order. The scene advances before anything asks whether an animation has
// ended, and the pending screen event is delivered before the state step, so a state set by
// onPressFinished is already acted on in the same frame.
void InternetStandbyPuzzleLeagueTask::stepFrame()
{
    CommonPopupOwnerMenuTask::update();
    if (scenePlayer) scenePlayer->updateScene();
    pollPicker();
    stepBalloons();
    stepPanelRefresh();
    stepScreenEvent();
    StandbyMatching* matching = standbyMatching();
    if (leavingMatching) {
        // A start the guest did not acknowledge is undone: nothing else moves until the
        // matching has let go of it.
        const bool busy = matching && matching->isBusy();
        if (busy) {
            // The result can be ignored here because the frame ends either way. If the bound was
            // reached, the screen is already in kDone.
            boundBusyWait(true);
            return;
        }
        // The members are cleared only after the matching has finished the endMatch that
        // countdownOver asked for. The state step below then runs in this same frame.
        if (matching) matching->clearMembers();
        leavingMatching = false;
        busyFrames = 0;
    }
    stepState(matching);
    // While the two sides are together, the ready state and league mark are repeated every
    // kPeriodFrames frames even if nothing changed. A repeat is harmless: setReadyMark returns
    // early on an unchanged state, and a ready state received during the countdown is ignored.
    if (standbyState == kWaiting || standbyState == kCountdown) {
        if (++keepAliveFrames >= kPeriodFrames) {
            keepAliveFrames = 0;
            sendReadyState();
            sendLeagueMark();
        }
    }
}

void InternetStandbyPuzzleLeagueTask::stepState(StandbyMatching* matching)
{
    // The opponent has gone (he left, or fell silent and the matching gave him up). While
    // the two only wait for each other the matching has let him go and searches no more: a
    // room left standing would wait for nobody, and a new search of his would not find this
    // cabinet. So the screen withdraws the own ready mark and goes back to the league wait,
    // which searches again (unless the player is already leaving by back). Once a start is
    // under way nothing would finish it, so the screen gives the matching up and goes back.
    const bool linkLost = !matching || !matching->isLinked();
    switch (standbyState) {
    case kSetUp:
        if (!matching) return abandon(matching);
        return stepSetUp(matching);
    case kWaiting:
        if (!matching) return abandon(matching);
        if (linkLost) {
            // A pending kPressOut means the player is already leaving by back. Turning to the
            // search now would replace that exit, so the loss of the link is left alone.
            if (pendingScreenEvent != kPressOut) leaveToSearch();
            return;
        }
        return stepWaiting(matching);
    case kGuestStart:
        if (linkLost) return abandon(matching);
        // stepWaiting serves this state too; its first branch is the guest's start.
        return stepWaiting(matching);
    case kCountdown:
        if (linkLost) return abandon(matching);
        return stepCountdown(matching);
    case kMatchSetUp:
        return stepMatchSetUp(matching);
    case kLeaving:
        // The way back waits for the manager, but not for ever.
        if (matching && matching->isManagerBusy() && ++busyFrames < kBusyBoundFrames) return;
        // Reached when there is no matching, when its manager is free, or when the bound has run
        // out.
        busyFrames = 0;
        standbyState = kDone;
        requestBack();
        return;
    // kToSearch and kToMatch land here on purpose: they only wait for the out animation, whose
    // kPressOut event moves them on. kDone has nothing left to do.
    default:
        return;
    }
}

// Counts the frames of a wait on the matching and gives the screen up at the kBusyBoundFrames-th
// one. Passing false restarts the count. True means the screen has been abandoned and is in kDone,
// so a caller that would go on to change the state must return.
bool InternetStandbyPuzzleLeagueTask::boundBusyWait(bool busy)
{
    if (!busy) {
        busyFrames = 0;
        return false;
    }
    if (++busyFrames < kBusyBoundFrames) return false;
    busyFrames = 0;
    // Whatever held the screen has had its time: the way back does not wait on it again.
    abandon(standbyMatching());
    // abandon has just set kLeaving, which would wait for the manager again. Overwriting it with
    // kDone skips that second wait.
    standbyState = kDone;
    requestBack();
    return true;
}

// Gives up the matching and goes to kLeaving, from where stepState requests the way back. It
// accepts a null matching and can be called from any state.
void InternetStandbyPuzzleLeagueTask::abandon(StandbyMatching* matching)
{
    if (matching) matching->cancelMatching();
    removeHandler();
    if (TaskBase* open = picker.get()) TaskBase::kill(open);
    // The handle is emptied after the kill so that pollPicker does not look at the ended task next
    // frame.
    picker.reset();
    timerRunning = false;
    leavingMatching = false;
    matchStarting = false;
    setButtonsEnabled(false);
    // Must follow timerRunning = false, because showCountdown hides the time layer only when the
    // timer is stopped.
    showCountdown();
    busyFrames = 0;
    standbyState = kLeaving;
}

// Starts the way back to the league wait. It does not call cancelMatching. The screen changes
// later: once the out animation ends, onPressFinished sees kToSearch and calls leaveFor with
// kScreenLeagueWait.
void InternetStandbyPuzzleLeagueTask::leaveToSearch()
{
    if (TaskBase* open = picker.get()) TaskBase::kill(open);
    picker.reset();
    if (currentPopup()) showPopup(-1);
    for (int side = 0; side < kSides; ++side) setReadyMark(side, false);
    myReady = false;
    sendReadyRequest = false;
    readyLogo = 1;
    setButtonLogo(kButtonReady, readyLogo);
    // onPressFinished tests matchStarting before kToSearch, so a leftover true would send the
    // screen into the match set-up instead of the search.
    matchStarting = false;
    setButtonsEnabled(false);
    removeHandler();
    screenFly(false);
    pendingScreenEvent = kPressOut;
    busyFrames = 0;
    standbyState = kToSearch;
}

// Waits until the matching is free, then registers the receive callback, reads the local side
// again and opens the screen for input. It runs to its end once, since it finishes by moving to
// kWaiting.
void InternetStandbyPuzzleLeagueTask::stepSetUp(StandbyMatching* matching)
{
    if (matching->isBusy()) {
        boundBusyWait(true);
        return;
    }
    busyFrames = 0;
    matching->setReceiveCallback(&onMessage, this);
    matching->suspendFrameSync();
    localIndex = matching->localIndex() == 1 ? 1 : 0;
    MatchProfile own;
    if (matching->peerProfile(localIndex, own)) showLeagueMark(localIndex, own.topBit != 0, own.bestTier, true);
    refreshPanelsFromMatching();
    setButtonsEnabled(true);
    // The first bit of screenFlags says the matching is set up, the second, set by kPressIn, that
    // the screen is in. Input handlers ask for (screenFlags & 3) == 3 because the two can come in
    // either order.
    screenFlags |= 1;
    standbyState = kWaiting;
}

// Carries both sides from waiting into the countdown. The host, side 0, starts it when both marks
// are lit and sends kCommandStart. The guest gets that command in receive, comes back here in
// kGuestStart and answers with an acknowledgement, which the host needs before its countdown may
// end in a match.
void InternetStandbyPuzzleLeagueTask::stepWaiting(StandbyMatching* matching)
{
    const bool busy = matching->isBusy();
    if (standbyState == kGuestStart) {
        // beginCountdown refuses only while the matching is busy, so the guest stays in
        // kGuestStart and tries again next frame, up to the bound.
        if (!beginCountdown(matching)) {
            boundBusyWait(busy);
            return;
        }
        busyFrames = 0;
        LeagueStandbyMessage acknowledgement;
        acknowledgement.acknowledge = 1;
        send(acknowledgement);
        sendReadyRequest = false;
        setReadyMark(0, true);
        setReadyMark(1, true);
        // The guest has nobody to wait for: the host's command was the confirmation, so its
        // countdown goes straight to the match when it ends.
        startConfirmed = true;
        standbyState = kCountdown;
        return;
    }
    // A changed ready state is sent only when the matching is free. Until then sendReadyRequest
    // stays set, and onButton refuses a further decide.
    if (sendReadyRequest) {
        if (boundBusyWait(busy)) return;
        if (!busy) {
            sendReadyRequest = false;
            sendReadyState();
        }
    }
    // A mark that came in plays its loop.
    for (int side = 0; side < kSides; ++side) {
        Flitmark::LayerHandle mark = layer(side == 0 ? "league_comp_1p" : "league_comp_2p");
        if (leagueMarkPending[side] && layerEnded(mark)) {
            popupPlayUnlessCurrent(mark, "loop");
            leagueMarkPending[side] = false;
        }
    }
    // A side whose profile had not come when the screen set up is looked for again.
    if (!present[0] || !present[1]) refreshPanelsFromMatching();
    // Only the host goes past this line; the guest's start comes in by message.
    if (localIndex != 0 || !readyMark[0] || !readyMark[1]) return;
    // Both marks must have finished their animation first, so the countdown does not cut off the
    // mark that was lit last.
    if (!layerEnded(listLayer("mark_ok", 0)) || !layerEnded(listLayer("mark_ok", 1))) return;
    if (!beginCountdown(matching)) return;
    LeagueStandbyMessage start;
    start.command = LeagueStandbyMessage::kCommandStart;
    start.ruleFamily = localRuleInfo.rule.bytes[0] != 0 ? LeagueStandbyMessage::kRuleBlaze
                                                        : LeagueStandbyMessage::kRuleClassic;
    send(start);
    sendReadyRequest = false;
    for (int side = 0; side < kSides; ++side) setReadyMark(side, true);
    // Stays false until the guest's acknowledgement reaches receive. countdownOver looks at it
    // when the time is up.
    startConfirmed = false;
    standbyState = kCountdown;
}

// Starts the match in the matching and resets the countdown for either side. When the matching is
// busy it returns false and has changed nothing, so the caller can simply try again.
bool InternetStandbyPuzzleLeagueTask::beginCountdown(StandbyMatching* matching)
{
    if (matching->isBusy()) return false;
    matching->beginMatch();
    leagueChangeShown = false;
    seconds = kCountdownSeconds;
    secondFrames = 0;
    timerRunning = true;
    showCountdown();
    countdownButtonsSet = false;
    return true;
}

void InternetStandbyPuzzleLeagueTask::stepCountdown(StandbyMatching* matching)
{
    // The flag keeps this to one showing per countdown. The seconds are compared too, so a
    // countdown that has already moved on does not show it late.
    if (seconds == kCountdownSeconds && !leagueChangeShown) {
        showLeagueChanges();
        leagueChangeShown = true;
    }
    if (!countdownButtonsSet) {
        countdownButtonsSet = true;
        popupPlayUnlessCurrent(listLayer("button", kButtonGreeting), "loop_on");
        popupPlayUnlessCurrent(listLayer("button", kButtonReady), "loop_black");
        // The ready button does nothing while the timer runs, so the cursor is put on the greeting
        // button, and onCursorMoved keeps it there until the timer stops.
        cursor = 0;
        buttonCursor = kButtonGreeting;
    }
    if (!countdownOver(matching)) return;
    if (matching->isBusy()) {
        boundBusyWait(true);
        return;
    }
    busyFrames = 0;
    matching->setMemberCount(matching->playerCount());
    standbyState = kToMatch;
    // Makes the coming kPressOut lead to kMatchSetUp and not to a cancelled matching.
    matchStarting = true;
    setButtonsEnabled(false);
    screenFly(false);
    pendingScreenEvent = kPressOut;
    for (int side = 0; side < kSides; ++side)
        if (leagueChangeMark[side]) showLeagueChange(side, false, leagueChangePromoted[side]);
    // Only asks the picker to end; pollPicker removes it later. As the state is past kCountdown by
    // then, the buttons are not brought back.
    closePicker();
}

// True when the countdown has ended in a confirmed start. On an unconfirmed host it also does the
// undoing, over several frames if need be: it waits for the matching, ends the match, and sets
// leavingMatching so that stepFrame holds the screen until the matching is free.
bool InternetStandbyPuzzleLeagueTask::countdownOver(StandbyMatching* matching)
{
    if (timerRunning) return false;
    // Looked at before the busy wait below on every frame, so an acknowledgement that arrives
    // during that wait still lets the match start.
    if (startConfirmed) return true;
    // The host's countdown ran out without the guest's acknowledgement: the start is undone
    // and both wait again, neither ready.
    if (matching->isBusy()) {
        boundBusyWait(true);
        return false;
    }
    if (leavingMatching) return false;
    matching->endFrameSync();
    matching->endMatch(false, false, true);
    leavingMatching = true;
    standbyState = kWaiting;
    playButtons("on", "off");
    countdownButtonsSet = false;
    for (int side = 0; side < kSides; ++side) setReadyMark(side, false);
    myReady = false;
    readyLogo = 1;
    setButtonLogo(kButtonReady, readyLogo);
    // Tells the guest that the host is no longer ready, as soon as stepWaiting finds the matching
    // free.
    sendReadyRequest = true;
    return false;
}

// Writes the match settings and moves to the match screen. It is reached through kPressOut after
// the out animation, and it first waits for the matching's manager, with the usual bound.
void InternetStandbyPuzzleLeagueTask::stepMatchSetUp(StandbyMatching* matching)
{
    if (matching && matching->isManagerBusy()) {
        boundBusyWait(true);
        return;
    }
    busyFrames = 0;
    // Without a matching the league's two players are assumed.
    matchSetupOnline(matching ? matching->playerCount() : 2, localIndex);
    bool blaze = localRuleInfo.rule.bytes[0] != 0;
    // The guest plays by the host's family; a host that named none leaves the own draw.
    if (localIndex == 1 && hostRuleFamily != LeagueStandbyMessage::kRuleNone)
        blaze = hostRuleFamily == LeagueStandbyMessage::kRuleBlaze;
    const int32_t screen = writeLeagueRules(blaze);
    removeHandler();
    leaveFor(screen, false);
}

void InternetStandbyPuzzleLeagueTask::leaveFor(int32_t screen, bool inPlace)
{
    // Set first, so that later frames do nothing more while the sequencer changes the screen.
    standbyState = kDone;
    // Outside the menu sequencer there is no screen to ask for, so the only way on is back.
    if (!inSequencer || !mainMenuSeq) return requestBack();
    state = kStateLeave;
    if (inPlace)
        mainMenuSeq->requestInPlace(screen);
    else
        mainMenuSeq->requestScreen(screen);
}

// Fills the options of one rule family, sets matchSettings.rule to match and returns that family's
// screen. The values are fixed, so two sides that agree on the family play by the same options
// without sending them. Both families play to two won games in one set.
int32_t InternetStandbyPuzzleLeagueTask::writeLeagueRules(bool blaze)
{
    if (blaze) {
        // Clears what an earlier match left; an option not named below is therefore zero.
        std::memset(&blazeRuleOptions, 0, sizeof blazeRuleOptions);
        blazeRuleOptions.minAttackChain = 1;
        blazeRuleOptions.targetPoints = 120;
        blazeRuleOptions.marginTime = 192;
        blazeRuleOptions.blazeGaugeGain = 1;
        blazeRuleOptions.blazePowerPercent = 100;
        blazeRuleOptions.gamesToWin = 2;
        blazeRuleOptions.setsToWin = 1;
        blazeRuleOptions.initialised = 1;
        matchSettings.rule = kRuleBlaze;
        return kScreenBlaze;
    }
    std::memset(&classicRuleOptions, 0, sizeof classicRuleOptions);
    classicRuleOptions.eraseCount = 4;
    classicRuleOptions.minAttackChain = 1;
    classicRuleOptions.targetPoints = 70;
    classicRuleOptions.marginTime = 96;
    classicRuleOptions.garbageKind = kGarbageKindOrdinary;
    classicRuleOptions.gamesToWin = 2;
    classicRuleOptions.setsToWin = 1;
    classicRuleOptions.initialised = 1;
    matchSettings.rule = kRuleClassic;
    return kScreenClassic;
}

// -- Countdown -----------------------------------------------------------------------------

// Once a frame just before the screen is drawn: the countdown's tick, then the casts that
// follow animated anchors, so that what is drawn is this frame's.
void InternetStandbyPuzzleLeagueTask::onSceneDraw(FlitmarkScenePlayer* player)
{
    CommonPopupOwnerMenuTask::onSceneDraw(player);
    countdownTick();
    syncLayout();
}

// Counts frames into seconds. A second passes on the tick after kSecondFrames. Zero is also shown
// for a full second before the timer stops, so a countdown from 3 would last four such periods: 3,
// 2, 1 and 0.
void InternetStandbyPuzzleLeagueTask::countdownTick()
{
    if (!timerRunning) return;
    if (++secondFrames <= kSecondFrames) return;
    secondFrames = 0;
    if (seconds > 0) {
        --seconds;
        showCountdown();
        // The host sends the new second plus one, because receive reads command 0 as no command.
        // Going from 6 to 5 sends 6, and the guest sets 6 - 1 = 5. The last one sent is 3, for
        // second 2; the guest counts 1 and 0 by itself.
        if (localIndex == 0 && seconds > 1) {
            LeagueStandbyMessage message;
            message.command = static_cast<uint8_t>(seconds + 1);
            send(message);
        }
        return;
    }
    // This alone does not end the countdown state: stepCountdown sees the stopped timer in the
    // next update and decides between match and undoing.
    timerRunning = false;
    showCountdown();
}

// Shows the time layer only while the timer runs, with one image cell per digit: 12 gives cells 1
// and 2, 5 gives 0 and 5.
void InternetStandbyPuzzleLeagueTask::showCountdown()
{
    Flitmark::LayerHandle time = layer("time");
    if (!time) return;
    time->setHidden(!timerRunning);
    if (!timerRunning) return;
    const int32_t shown = seconds < 0 ? 0 : seconds;
    popupSetImageCell(time->findCast("time_number0"), shown / 10);
    popupSetImageCell(time->findCast("time_number1"), shown % 10);
}

// -- Messages ------------------------------------------------------------------------------

void InternetStandbyPuzzleLeagueTask::send(const LeagueStandbyMessage& message)
{
    StandbyMatching* matching = standbyMatching();
    if (!matching) return;
    uint8_t bytes[LeagueStandbyMessage::kSize];
    message.write(bytes);
    matching->sendUserReliable(bytes, sizeof bytes);
}

// Not being ready is sent as a value of its own, because receive takes a readyState of 0 to mean
// that the message is about something else.
void InternetStandbyPuzzleLeagueTask::sendReadyState()
{
    LeagueStandbyMessage message;
    message.ready = myReady ? 1 : 0;
    message.readyState = myReady ? LeagueStandbyMessage::kReadyYes : LeagueStandbyMessage::kReadyNot;
    send(message);
}

void InternetStandbyPuzzleLeagueTask::sendLeagueMark()
{
    LeagueStandbyMessage message;
    // The mark's type is sent plus 2, which leaves 0 for no mark in this message and keeps types
    // apart from kMarkHidden. Type 3 travels as 5, and receive takes the 2 off again.
    message.ready = myReady ? 1 : 0;
    message.leagueMark = leagueMarkShown[localIndex] ? static_cast<uint8_t>(leagueMarkType[localIndex] + 2)
                                                     : LeagueStandbyMessage::kMarkHidden;
    send(message);
}

// The context is the screen pointer that stepSetUp registered.
void InternetStandbyPuzzleLeagueTask::onMessage(int sender, const uint8_t* bytes, size_t length, void* context)
{
    if (context) static_cast<InternetStandbyPuzzleLeagueTask*>(context)->receive(sender, bytes, length);
}

// Acts on one subject per message: greeting, ready state, league mark, acknowledgement, then
// command, the first non-zero one winning. A sender that filled in two of them would have the
// later one ignored.
void InternetStandbyPuzzleLeagueTask::receive(int sender, const uint8_t* bytes, size_t length)
{
    // Only the other side speaks here, and only in the messages' ranges.
    if (!standby::senderValid(sender, localIndex, kSides)) return;
    LeagueStandbyMessage message;
    if (!message.read(bytes, length)) return;
    if (message.greeting != 0) {
        // A greeting is sent plus one so that 0 can mean none: greeting 4 arrives as 5 and is
        // stored as 4.
        greetingId[sender] = message.greeting - 1;
        greetingShown[sender] = true;
        showBalloon(sender, "in");
        balloonFrames[sender].start();
        return;
    }
    if (message.readyState != 0) {
        // During the countdown both marks stay lit, so a late or repeated ready state must not put
        // one out.
        if (standbyState != kCountdown) setReadyMark(sender, message.readyState != LeagueStandbyMessage::kReadyNot);
        return;
    }
    if (message.leagueMark != 0) {
        const bool shown = message.leagueMark != LeagueStandbyMessage::kMarkHidden;
        showLeagueMark(sender, shown, shown ? static_cast<uint8_t>(message.leagueMark - 2) : 0);
        return;
    }
    if (message.acknowledge != 0) {
        // Only the host waits for it, and only from the guest.
        if (localIndex == 0) startConfirmed = true;
        return;
    }
    // Commands go one way, from the host to the guest.
    if (message.command == 0 || localIndex != 1 || sender != 0) return;
    if (message.command == LeagueStandbyMessage::kCommandStart) {
        // A start that comes in any other state is ignored, so a repeated one cannot restart a
        // running countdown.
        if (standbyState != kWaiting) return;
        hostRuleFamily = message.ruleFamily;
        standbyState = kGuestStart;
    } else if (standbyState == kCountdown) {
        // Only the second is corrected; the frames already counted within it stay as they are.
        seconds = message.command - 1;
    }
}

void InternetStandbyPuzzleLeagueTask::removeHandler()
{
    if (StandbyMatching* matching = standbyMatching()) matching->setReceiveCallback(nullptr, nullptr);
}

// -- Input ---------------------------------------------------------------------------------

bool InternetStandbyPuzzleLeagueTask::onCursorMoved(int32_t newCursor)
{
    if ((newCursor == kCursorLeft || newCursor == kCursorRight) && !timerRunning && (screenFlags & 3) == 3) {
        buttonCursor = buttonCursor == kButtonGreeting ? kButtonReady : kButtonGreeting;
        playButtons("on", "off");
        soundPlaySe(kSeCursor);
    }
    return false;
}

void InternetStandbyPuzzleLeagueTask::onButton(int32_t kind, int32_t)
{
    switch (kind) {
    case kButtonKindDecide: {
        if (leavingMatching || standbyState == kLeaving || standbyState == kDone || sendReadyRequest) return;
        if ((screenFlags & 3) != 3 || standbyState > kCountdown) return;
        if (buttonCursor == kButtonReady) {
            if (timerRunning) return;
            // Shows at once the logo the button will have after the press. The ready state itself
            // changes only when the press animation ends, in kPressButton.
            readyLogo = readyMark[localIndex] ? 1 : 2;
            setButtonLogo(kButtonReady, readyLogo);
        }
        Flitmark::LayerHandle button = listLayer("button", buttonCursor);
        popupPlay(button, "press");
        requestLayerHandlePress(button, kPressButton);
        soundPlaySe(kSeDecide);
        return;
    }
    case kButtonKindBack:
        // Nothing while the countdown runs or a failed start is undone: the match is under way.
        if (timerRunning || leavingMatching || standbyState == kLeaving) return;
        // Back has two steps: the first withdraws the own ready mark and stays, and only a player
        // who is not ready leaves the screen.
        if (readyMark[localIndex]) {
            readyLogo = 1;
            setButtonLogo(kButtonReady, readyLogo);
            setReadyMark(localIndex, false);
            sendReadyRequest = true;
            myReady = false;
            soundPlaySe(kSeBack);
            return;
        }
        if (standbyState != kWaiting) return;
        // With this false and the state still kWaiting, the coming kPressOut cancels the matching
        // and goes to kLeaving.
        matchStarting = false;
        setButtonsEnabled(false);
        screenFly(false);
        pendingScreenEvent = kPressOut;
        soundPlaySe(kSeBack);
        return;
    case kButtonKindKey3:
        if (timerRunning || leavingMatching || standbyState == kLeaving || !standbyMatching()) return;
        if (standbyState == kWaiting) showPopup(0);
        namesShown = false;
        for (SystemTextControl& name : nameText) name.clear();
        return;
    default:
        return;
    }
}

bool InternetStandbyPuzzleLeagueTask::forwardCursorHook(PopupController* popup, int32_t at)
{
    // The open popup follows the cursor only while the screen is at rest: not in the
    // countdown, not while a failed start is undone, and once the screen is set up and in.
    if (timerRunning || leavingMatching || (screenFlags & 3) != 3) return false;
    if (!popup || !popup->isOpen) return false;
    return CommonPopupOwnerMenuTask::forwardCursorHook(popup, at);
}

void InternetStandbyPuzzleLeagueTask::queuePress(const char* layerName, uint8_t value)
{
    requestLayerPress(scenePlayer, layerName, value);
    pressQueued = true;
}

// Handles the end of a press or a screen animation. Some cases queue a follow-up, such as
// kPressButton leading to kPressButtonsOut, which opens the picker. The return value tells the
// caller whether such a follow-up is now waiting.
bool InternetStandbyPuzzleLeagueTask::onPressFinished(const char*, uint8_t value)
{
    // Cleared before the switch so that only a press queued by this very call is reported.
    pressQueued = false;
    switch (value) {
    case kPressIn:
        if (!present[1]) play("sankauketuke", "loop");
        layoutSettle = true;
        layoutSync = true;
        play("vs_panel", "loop");
        attachButtonGuide();
        screenFlags |= 2;
        break;
    case kPressOut:
        // The same out animation ends three kinds of exit, and what was set before it tells them
        // apart: matchStarting for the match, kToSearch for the league wait, anything else for the
        // player's own way back.
        if (matchStarting) {
            standbyState = kMatchSetUp;
        } else if (standbyState == kToSearch) {
            // The matching has already let the opponent go: the wait takes the screen's place
            // and searches again, once the matching is free.
            leaveFor(kScreenLeagueWait, true);
        } else if (standbyState != kLeaving && standbyState != kDone) {
            if (StandbyMatching* matching = standbyMatching()) matching->cancelMatching();
            removeHandler();
            busyFrames = 0;
            standbyState = kLeaving;
        }
        break;
    case kPressButton:
        // A press that ends after the opponent has gone changes nothing.
        if (standbyState == kToSearch) break;
        if (buttonCursor == kButtonReady) {
            if (standbyState == kCountdown) break;
            // Toggled from the mark as it is now, not as it was when the button was pressed.
            myReady = !readyMark[localIndex];
            setReadyMark(localIndex, myReady);
            sendReadyRequest = true;
        } else {
            if (!timerRunning) play("time", "out");
            play("pos_button_2", "next");
            queuePress("pos_button_2", kPressButtonsOut);
        }
        break;
    case kPressButtonsOut:
        if (standbyState != kToSearch) openPicker();
        break;
    case kPressButtonsBack:
        layoutSettle = true;
        layoutSync = true;
        break;
    case kPressSideOne:
        pressPending = 0;
        refreshPanelsFromMatching();
        break;
    default:
        break;
    }
    // A press queued here is the next one to wait for.
    return pressQueued;
}

// Delivers the pending screen event once both screen layers have finished. Callers start the
// animation with screenFly before setting the event; otherwise the layers would count as ended and
// the event would come too early.
void InternetStandbyPuzzleLeagueTask::stepScreenEvent()
{
    if (pendingScreenEvent == -1) return;
    if (!layerEnded("index_machiuke") || !layerEnded("vs_panel")) return;
    const int32_t event = pendingScreenEvent;
    // Cleared before the call so that an event set by the handler is not wiped out.
    pendingScreenEvent = -1;
    onPressFinished("", static_cast<uint8_t>(event));
}

void InternetStandbyPuzzleLeagueTask::setButtonsEnabled(bool enabled) { inputEnabled = enabled ? 1 : 0; }

// -- Layers --------------------------------------------------------------------------------

Flitmark::LayerHandle InternetStandbyPuzzleLeagueTask::layer(const char* name) const
{
    return popupFindLayer(scenePlayer, name);
}

Flitmark::LayerHandle InternetStandbyPuzzleLeagueTask::listLayer(const char* list, int index) const
{
    return layerLists ? layerLists->getLayer(list, index) : Flitmark::LayerHandle();
}

// A layer the layout lacks counts as ended, so no wait hangs on it.
bool InternetStandbyPuzzleLeagueTask::layerEnded(const Flitmark::LayerHandle& handle) const
{
    return !handle || menuLayerPlayDone(*handle);
}

bool InternetStandbyPuzzleLeagueTask::layerEnded(const char* name) const { return layerEnded(layer(name)); }

void InternetStandbyPuzzleLeagueTask::play(const char* name, const char* animation)
{
    popupPlayUnlessCurrent(layer(name), animation);
}

void InternetStandbyPuzzleLeagueTask::playButtons(const char* selected, const char* other)
{
    popupPlayUnlessCurrent(listLayer("button", buttonCursor), selected);
    // The exclusive or picks the other button, which works because the button list has exactly the
    // indexes 0 and 1.
    popupPlayUnlessCurrent(listLayer("button", buttonCursor ^ 1), other);
    layoutSync = true;
}

void InternetStandbyPuzzleLeagueTask::setButtonLogo(int button, int32_t pattern)
{
    Flitmark::LayerHandle handle = listLayer("button", button);
    if (!handle) return;
    // The highlighted and the plain form each have their own logo, so both are set and the logo
    // stays right when the cursor moves.
    popupSetImageCell(handle->findCast("button_logo_on"), pattern);
    popupSetImageCell(handle->findCast("button_logo_off"), pattern);
}

void InternetStandbyPuzzleLeagueTask::setReadyMark(int side, bool shown)
{
    // An unchanged state does nothing, so the regular repeats from the other side do not restart
    // the mark's animation.
    if (readyMark[side] == shown) return;
    // Recorded before the layer is looked up: the start depends on this flag, and it must be right
    // even when the layout has no such layer.
    readyMark[side] = shown;
    Flitmark::LayerHandle mark = listLayer("mark_ok", side);
    if (!mark) return;
    if (shown) mark->setHidden(false);
    popupPlay(mark, shown ? "in" : "out");
    layoutSync = true;
}

// -- Greeting picker -------------------------------------------------------------------------

void InternetStandbyPuzzleLeagueTask::openPicker()
{
    // Input stays off while the picker is open; pollPicker turns it on again if the countdown has
    // not passed into the match.
    setButtonsEnabled(false);
    picker.set(new InternetStandbyGreeting(this, greetingList));
}

void InternetStandbyPuzzleLeagueTask::closePicker()
{
    if (auto* open = static_cast<InternetStandbyGreeting*>(picker.get())) open->closeRequest = true;
}

// Takes the picker's result once it has stopped running, shows and sends the chosen greeting,
// brings the buttons back and removes the task. A picker closed without a choice skips only the
// greeting.
void InternetStandbyPuzzleLeagueTask::pollPicker()
{
    auto* open = static_cast<InternetStandbyGreeting*>(picker.get());
    if (!open || open->result == InternetStandbyGreeting::kRunning) return;
    if (open->result == InternetStandbyGreeting::kChosen && open->chosenGreeting != -1) {
        myGreeting = open->chosenGreeting;
        greetingId[localIndex] = static_cast<uint32_t>(myGreeting);
        greetingShown[localIndex] = true;
        // The own balloon is shown from here because receive accepts messages from the other side
        // only.
        showBalloon(localIndex, "in");
        balloonFrames[localIndex].start();
        LeagueStandbyMessage message;
        message.ready = myReady ? 1 : 0;
        message.greeting = static_cast<uint32_t>(myGreeting) + 1;
        send(message);
    }
    // Past the countdown the screen is already on its way out, so the buttons must not come back
    // or take input.
    if (standbyState <= kCountdown) {
        if (!timerRunning) play("time", "in");
        play("pos_button_2", "back");
        queuePress("pos_button_2", kPressButtonsBack);
        setButtonsEnabled(true);
    }
    picker.reset();
    TaskBase::kill(open);
}
