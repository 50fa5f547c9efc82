#include "lobby/InternetMatchingTask.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "lobby/InternetMatchingFace.h"
#include "lobby/InternetMenuStatics.h"
#include "lobby/LobbySceneParts.h"
#include "menu/CursorTable.h"
#include "menu/MainMenuSeq.h"
#include "menu/MenuText.h"
#include "menu/PopupController.h"
#include "menu/PopupFactory.h"
#include "menu/PopupLayer.h"
#include "runtime/Random.h"
#include "runtime/SceneId.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr const char* kWaitArchive = "internet/matching.narc";
constexpr const char* kWaitScene = "matching";
constexpr const char* kWaitTextFont = "vost/text/network/network_Matchingclub_F1Japanese.narc";
constexpr const char* kWaitTextTable = "vost/text/network/network_MatchingclubJapanese.mtx";
constexpr const char* kWaitWindowLayer = "window_bg";
constexpr const char* kWaitIconLayer = "matching_icon";
constexpr const char* kWaitIndexLayer = "index_matching";
constexpr uint8_t kWaitTextDrawLayer = 20;
constexpr int32_t kWaitGuideCaption = 27;
constexpr int32_t kWaitSeGroupRequest = 2;
constexpr uint8_t kWaitPressIn = 0;
constexpr uint8_t kWaitPressOut = 1;

// The common popup behind each popup index.
constexpr int32_t kWaitCommonPopups[InternetMatchingTask::kPopups] = {13, 24, 39, 30, 12, 44};

// One item and no moves: the wait takes no cursor.
constexpr CursorTableEntry kWaitNoneEntries[] = {{"none", -1, -1, -1, -1, 0, 0, 0, 0, 29}};
constexpr CursorTable kWaitNoneTable = {kWaitNoneEntries, 1};

} // namespace

InternetMatchingTask::InternetMatchingTask(TaskBase* parent, MessageManager* const*)
    : CommonPopupOwnerMenuTask(parent)
{
    setCursorTable(&kWaitNoneTable);
    lobbySceneLoad(this, kWaitArchive, kWaitScene);
    text = new MessageManager(this, 1, 0);
    text->setFont(kWaitTextFont);
    if (text->table()) text->table()->load(kWaitTextTable);
    text->layer = kWaitTextDrawLayer;
    if (TextWriter* writer = text->writer()) writer->layer = kWaitTextDrawLayer;

    for (int32_t i = 0; i < kPopups; ++i) popups[i] = popupCreateCommon(kWaitCommonPopups[i], this);
    popupCount = kPopups;

    playInOut(true);
    guideCaption = kWaitGuideCaption;
    whiteBoxVisible = 1;
    soundLoadSeGroup(kWaitSeGroupRequest);
    soundPlayBgm(kBgmOnlineMenu);
}

InternetMatchingTask::~InternetMatchingTask()
{
    // A wait cut short (a network error changes the scene) must not leave its loop playing.
    stopWaitSound();
    lobbySceneRelease(this);
}

void InternetMatchingTask::update()
{
    holdingTimeOut = false;
    stepCallOff();
    stepMatching();
    // Once per frame, however often the notice was found due in it.
    if (holdingTimeOut) ++heldFrames;
    CommonPopupOwnerMenuTask::update();
}

void InternetMatchingTask::stepMatching()
{
    InternetMatchingFace* matching = internetMatchingFace();
    const bool busy = matching && matching->isBusy();
    // Every frame of the league's search counts towards its time-out, a frame with a search out
    // too, but not the frames in which the object is busy with its own work.
    const bool counts = !(matching && matching->isObjectBusy());
    switch (matchingState) {
    case kMatchingSetKind:
        if (!busy) {
            if (matching) matching->setMatchKind(0);
            matchingState = kMatchingSearch;
        }
        if (counts) countTimeOut();
        break;
    case kMatchingSearch:
        if (!busy) {
            if (matching) matching->setRuleChoice(leagueRuleMask);
            variant = chooseMessage();
            showWaitMessage();
            matchingState = kMatchingWait;
        }
        if (counts) countTimeOut();
        break;
    case kMatchingWait:
        if (!busy && matching && matching->isSucceeded()) {
            matchingState = kMatchingLinked;
            break;
        }
        if (!busy) {
            // No opponent this time: search again at once.
            if (matching) matching->setRuleChoice(leagueRuleMask);
            variant = chooseMessage();
            showWaitMessage();
        }
        if (counts) countTimeOut();
        break;
    case kMatchingLinked:
        if (Flitmark::LayerHandle icon = popupFindLayer(scenePlayer, kWaitIconLayer)) icon->setHidden(true);
        leaveResult = 0;
        playInOut(false);
        matchingState = kMatchingLeaving;
        return;
    case -1:
        matchingState = kMatchingLeaving;
        return;
    default:
        return;
    }
}

void InternetMatchingTask::countTimeOut()
{
    if (timeOutCounter == -1) return;
    if (++timeOutCounter > kTimeOutCount) openTimeOut();
}

void InternetMatchingTask::boundWait()
{
    if (timeOutCounter == -1) return;
    if (++waitFrames >= kWaitBoundFrames) openTimeOut();
}

void InternetMatchingTask::openTimeOut()
{
    InternetMatchingFace* matching = internetMatchingFace();
    // The profiles of a heard peer may be crossing: the notice now would have this cabinet
    // leave a meeting the peer may complete and take into its room. The exchange ends by
    // itself (complete, and the wait goes on to the room; or given up on both, and the notice
    // opens); the bound is for a peer that never finishes it.
    if (matching && matching->isMeetingUnderWay() && heldFrames < kMeetingHoldFrames) {
        holdingTimeOut = true;
        return;
    }
    timeOutCounter = -1;
    matchingState = kMatchingStopped;
    // Left out while the player reads the notice, the search could still link the other
    // cabinet, which would then stand in a room with this cabinet's profile while this one
    // goes back.
    callOffDue = 1;
    stepCallOff();
    openPopup(kPopupTimeOut);
}

void InternetMatchingTask::stepCallOff()
{
    if (!callOffDue) return;
    InternetMatchingFace* matching = internetMatchingFace();
    if (!matching) {
        callOffDue = 0;
        return;
    }
    // The object's own work (an upload after a match, a leave) is left to end first; no
    // search is out meanwhile.
    if (matching->isObjectBusy()) return;
    callOffDue = 0;
    // An object with nothing out and nothing due is left as it is.
    if (!matching->isBusy()) return;
    matching->cancelMatching();
    calledOff = 1;
}

void InternetMatchingTask::openPopup(int32_t index)
{
    if (index >= 0 && index < popupCount && popups[index]) {
        showPopup(index);
        return;
    }
    onPopupClosed(index, 0);
}

void InternetMatchingTask::stopWaitSound()
{
    if (waitSeSerial == -1) return;
    if (soundSystem) soundSystem->stopSe(waitSeSerial);
    waitSeSerial = -1;
}

void InternetMatchingTask::playInOut(bool in)
{
    if (!in && text) {
        text->setMessageText(nullptr, nullptr);
        if (TextWriter* writer = text->writer()) writer->reset();
    }
    requestLayerPress(scenePlayer, kWaitIndexLayer, in ? kWaitPressIn : kWaitPressOut);
    const char* animation = in ? "in" : "out";
    for (const char* name : {kWaitWindowLayer, kWaitIconLayer, kWaitIndexLayer})
        popupPlayUnlessCurrent(popupFindLayer(scenePlayer, name), animation);
}

void InternetMatchingTask::showWaitMessage()
{
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, kWaitWindowLayer);
    Flitmark::CastHandle cast = window ? window->findCast("sysfont1") : Flitmark::CastHandle();
    menuTextPutMessageWrapped(text, cast, 0, variant == 1 ? 2 : 1, kWaitTextDrawLayer);
}

void InternetMatchingTask::onEnter() { variant = chooseMessage(); }

bool InternetMatchingTask::onPressFinished(const char*, uint8_t value)
{
    if (value == kWaitPressIn) {
        popupPlayUnlessCurrent(popupFindLayer(scenePlayer, kWaitIconLayer), "loop");
        showWaitMessage();
        attachButtonGuide();
        waitSeSerial = soundPlaySe(kSeWaitLoop);
        start();
    } else if (value == kWaitPressOut) {
        stopWaitSound();
        leave(leaveResult == 0);
    }
    return false;
}

void InternetMatchingTask::start()
{
    matchingState = kMatchingSetKind;
    waitFrames = 0;
}

void InternetMatchingTask::onPopupClosed(int32_t index, int32_t)
{
    if (index != kPopupTimeOut) return;
    stopWaitSound();
    // The search was called off as the notice opened; if the object's own work has held that
    // up until now, it is called off here.
    if (InternetMatchingFace* matching = internetMatchingFace(); matching && !calledOff && matching->isBusy())
        matching->cancelMatching();
    callOffDue = 0;
    if (inSequencer) {
        requestBack();
        return;
    }
    fadeOutOfScene();
}

int32_t InternetMatchingTask::chooseMessage()
{
    int32_t list[2];
    uint32_t count = 0;
    if (leagueRuleClassic) list[count++] = 0;
    if (leagueRuleBlaze) list[count++] = 1;
    if (count == 0) return 0;
    uint32_t r = randNext(0);
    if (count > 1) r = (r * (count - 1)) >> 16;
    return r < count ? list[r] : list[0];
}

void InternetMatchingTask::leave(bool success)
{
    if (!inSequencer) {
        fadeOutOfScene();
        return;
    }
    if (success)
        replaceWith(kScreenLeagueStandby);
    else
        requestBack();
}

void InternetMatchingTask::replaceWith(int32_t screen)
{
    state = kStateLeave;
    if (mainMenuSeq) mainMenuSeq->requestInPlace(screen);
}

void InternetMatchingTask::fadeOutOfScene()
{
    nextScene = SceneId::Notice;
    state = kStateFadeOut;
}
