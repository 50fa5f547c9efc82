#include "menu/ErrorInet.h"

#include <string_view>

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/ResText.h"
#include "graphic/TextWriter.h"
#include "match/ArcadeSystemDisplay.h"
#include "match/InGameScene.h"
#include "menu/MenuResumeState.h"
#include "menu/NetworkIndicator.h"
#include "menu/PopupLayer.h"
#include "menu/SaveDataCommit.h"
#include "online/ArcadePlayState.h"
#include "online/KestoManager.h"
#include "online/MatchSettings.h"
#include "online/NetworkManager.h"
#include "online/NetworkResult.h"
#include "runtime/PlayerTable.h"
#include "runtime/SceneId.h"

namespace {

constexpr const char* kTextFont = "vost/text/error/errorJapanese.narc";
constexpr const char* kTextTable = "vost/text/error/errorJapanese.mtx";
constexpr uint8_t kTextDrawLayer = 20;
constexpr uint8_t kIconDrawLayer = 20;
constexpr int32_t kMainMenuOnlineItem = 3;
constexpr int32_t kMessageOk = 2;
constexpr int32_t kMessageDisconnecting = 5;
constexpr int32_t kMessageDisconnected = 6;
constexpr int32_t kMessageBusy = 21;
constexpr int32_t kKindPenaltyReported = 12;
constexpr int32_t kKindPenaltyCounted = 13;
constexpr int32_t kKindRatingLowered = 14;
constexpr float kScreenCentreX = 960.0f;
constexpr float kScreenCentreY = 540.0f;

// What each error kind shows and where it goes on from state 1.
struct KindRow {
    int32_t message;
    bool okOn;
    int32_t next;
};
constexpr KindRow kKindRows[ErrorInet::kKinds] = {
    {25, true, 9},  {25, true, 3},  {2, false, 7}, {2, true, 5},  {2, true, 9},  {2, true, 5},
    {2, true, 5},   {2, true, 5},   {2, true, 5},  {2, true, 5},  {2, true, 5},  {2, true, 5},
    {24, true, 3},  {26, true, 3},  {27, true, 3}, {28, true, 3}, {29, true, 3},
};

} // namespace

TaskBase* CreateErrorInetScene(TaskBase* parent) { return new ErrorInet(parent); }

ErrorInet::ErrorInet(TaskBase* parent) : ErrorBase(parent)
{
    // A kind the table does not know would leave the screen without a way on: it is shown
    // as a disconnect, which ends in the main menu.
    errorKind = networkErrorScreenId >= 0 && networkErrorScreenId < kKinds ? networkErrorScreenId : 0;
    networkErrorScreenId = 0;
    networkPendingErrorCode = 0;
    busyIcon = new NetworkIndicator(this, kIconDrawLayer);

    text->setFont(kTextFont);
    if (text->table()) text->table()->load(kTextTable);
    text->layer = kTextDrawLayer;
    if (TextWriter* writer = text->writer()) writer->layer = kTextDrawLayer;
    text->alignMode = 1;

    if (scenePlayer) scenePlayer->setVisible(true);
    playLayerAnimation(0, "tuushin_panel", "in");
    if (NetworkManager* manager = networkManager) {
        if (manager->matching && manager->matching->isNetworkMatchRunning()) {
            manager->matching->leave();
            manager->cancelMatching();
        }
        if (manager->isBusy()) {
            setOkDecor(false);
            startedBusy = 1;
        }
    }
}

bool ErrorInet::networkSettled()
{
    const NetworkManager* manager = networkManager;
    if (!manager || !manager->isBusy()) return true;
    return ++busyWaitFrames >= kBusyWaitLimit;
}

void ErrorInet::setErrorState(int32_t next)
{
    errorState = next;
    busyWaitFrames = 0;
}

void ErrorInet::showBusyIconAtOk()
{
    Flitmark::LayerHandle button = popupFindLayer(scenePlayer, "ok_button");
    float position[2] = {0.0f, 0.0f};
    popupCastWorldPosition(button ? button->findCast("null_ok_button_panel") : Flitmark::CastHandle(), position);
    if (busyIcon) busyIcon->show(position[0] + kScreenCentreX, kScreenCentreY - position[1]);
}

void ErrorInet::applyWaitingPenalty()
{
    if (errorKind != kKindPenaltyReported) return;
    // A penalty the server reported is applied here only when the server cannot take the
    // play's result any more: no online-service manager, no game-server client, or a save
    // during play that failed (that flag is consumed by this test).
    KestoManager* manager = kestoManager;
    bool failed = !manager || !manager->gsClient;
    if (manager) {
        failed = failed || manager->saveFailed != 0;
        manager->saveFailed = 0;
    }
    CardPlayerRecord& card = arcadePlayState.cardPlayer;
    if (!failed || !card.waitingPenalty.waiting) return;

    const CardPlayerRecord::WaitingPenalty update = card.waitingPenalty;
    card.waitingPenalty.waiting = 0;
    // Only the two rule families carry a penalty; any other state counts as none.
    const bool known = update.penaltyKind == CardPlayerRecord::kPenaltyClassic ||
                       update.penaltyKind == CardPlayerRecord::kPenaltyBlaze;
    card.penaltyKind = known ? update.penaltyKind : uint8_t(CardPlayerRecord::kPenaltyNone);
    card.penaltyPoints = update.penaltyPoints;
    card.classicRating = CardPlayerRecord::clampRating(update.classicRating);
    card.blazeRating = CardPlayerRecord::clampRating(update.blazeRating);
    errorKind = kKindPenaltyCounted;
    const uint16_t classicBefore = card.classicRating, blazeBefore = card.blazeRating;
    card.applyDisconnectPenalty();
    if (card.classicRating < classicBefore || card.blazeRating < blazeBefore) errorKind = kKindRatingLowered;

    PlayerSaveNet& net = playerTable.entries[0].net;
    if (card.penaltyKind != CardPlayerRecord::kPenaltyNone) net.onlineFlags |= 0x01;
    else net.onlineFlags &= static_cast<uint8_t>(~0x01u);
    net.penaltyPoints = card.penaltyPoints;
    net.rating = arcadePlayState.rule == 1 ? card.classicRating : card.blazeRating;
    saveDataCommit();
}

void ErrorInet::actOnKind()
{
    const KindRow& row = kKindRows[errorKind];
    showMessage(row.message);
    setOkEnabled(row.okOn);
    setErrorState(row.next);
}

void ErrorInet::leaveTo(int32_t scene)
{
    if (exitRequested) return;
    nextScene = scene;
    backScene = SceneId::None;
    exitRequested = 1;
    state = kStateFadeOut;
}

void ErrorInet::leaveToOnlinePanel()
{
    menuResumeState.cursor = kMainMenuOnlineItem;
    mainMenuStartCursorRequest = 1;
    leaveTo(SceneId::MainMenu);
}

void ErrorInet::beginDisconnect()
{
    showMessage(kMessageDisconnecting);
    setOkEnabled(false);
    okPressed = 0;
    if (networkManager) networkManager->disconnect();
    waitFrames = kRequestWaitFrames;
    showBusyIconAtOk();
    setErrorState(10);
}

bool ErrorInet::leaveLobbyMatch()
{
    // A paid play without lives is over whatever started the match: game over ends it.
    const bool paid = arcadePlayState.hasFlag(ArcadePlayState::kPlayActive);
    if (paid && arcadePlayState.lives <= 0) return false;
    // Outside a paid play every network match is the online lobby's (the cabinet entry, which
    // sells the nationwide and in-shop plays, never leads to the lobby), also one whose standby
    // room is still handing it over to character select, before the menus have marked it as
    // the lobby's: the transit and game over belong to a paid play.
    if (paid && !Nubi::Main::isLobbyMatchKind(matchSettings.matchKind)) return false;
    NetworkManager* manager = networkManager;
    // This result is dealt with; the queue may report the next (before any disconnect below
    // lets the queue go).
    if (manager && manager->results) manager->results->next();
    if (manager && manager->isInternetConnection()) {
        // The player is still signed in: back to the online top menu on that connection.
        leaveTo(SceneId::MenuOnlineTop);
        setErrorState(12);
    } else if (manager && manager->phase != NetworkManager::kPhaseIdle) {
        // What is left of the connection cannot take the player back to the lobby: it is
        // closed as after a disconnect, so that the online panel can connect afresh.
        beginDisconnect();
    } else {
        leaveToOnlinePanel();
        setErrorState(12);
    }
    return true;
}

void ErrorInet::update()
{
    ErrorBase::update();
    switch (errorState) {
    case 0:
        if (!areScenesIdle()) break;
        if (startedBusy) setOkDecor(true);
        playLayerAnimation(lockValue, "tuushin_panel", "loop");
        if (networkManager && networkManager->isBusy()) {
            showMessage(kMessageBusy);
            setOkEnabled(false);
            showBusyIconAtOk();
        }
        setErrorState(1);
        break;
    case 1:
        if (!networkSettled()) break;
        if (busyIcon && busyIcon->iconState != NetworkIndicator::kHidden) busyIcon->hide();
        if (arcadeSystemDisplay) arcadeSystemDisplay->startTimer(kCountdownSeconds, kCountdownAnchor);
        applyWaitingPenalty();
        actOnKind();
        break;
    case 3:
        if (!networkSettled()) break;
        if (!isOkConfirmed() && !(arcadeSystemDisplay && arcadeSystemDisplay->isTimeUp())) break;
        waitFrames = kRequestWaitFrames;
        if (arcadeSystemDisplay) arcadeSystemDisplay->closeTimer();
        setOkEnabled(false);
        okPressed = 0;
        if (networkManager) networkManager->endMatch(false);
        setErrorState(4);
        break;
    case 4:
        if (waitFrames > 0) --waitFrames;
        if (waitFrames > 0 || !networkSettled()) break;
        if (networkManager) {
            if (networkManager->matching) networkManager->matching->leave();
            networkManager->cancelMatching();
        }
        setErrorState(6);
        break;
    case 5:
        if (isOkConfirmed()) setErrorState(6);
        break;
    case 6:
        if (!networkSettled()) break;
        if (leaveLobbyMatch()) break;
        if (networkManager) networkManager->connectionOpen = 0;
        leaveTo(arcadePlayState.lives > 0 ? SceneId::NetVsTransit : SceneId::GameOver);
        if (networkManager && networkManager->results) networkManager->results->next();
        setErrorState(12);
        break;
    case 7:
        setErrorState(8);
        break;
    case 8:
        showMessage(kMessageOk);
        setOkDecor(true);
        setOkEnabled(true);
        setErrorState(9);
        break;
    case 9:
        if (isOkConfirmed()) beginDisconnect();
        break;
    case 10:
        if (waitFrames > 0) --waitFrames;
        if (waitFrames > 0 || !networkSettled()) break;
        if (busyIcon) busyIcon->hide();
        showMessage(kMessageDisconnected);
        setOkEnabled(true);
        setErrorState(11);
        break;
    case 11:
        if (isOkConfirmed()) leaveToOnlinePanel();
        break;
    default:
        break;  // 2 and 12: the screen fades out and the scene changes
    }
}

int32_t ErrorInet::hitTestPointer(int16_t x, int16_t y)
{
    const float point[2] = {static_cast<float>(x) - 960.0f, 540.0f - static_cast<float>(y)};
    for (uint32_t i = 0; i < layerCount; ++i) {
        const char* name = layers[i] ? layers[i]->getName() : nullptr;
        if (!name || std::string_view(name) != "ok_button") continue;
        if (hitTestLayerCasts(layers[i], point)) return kHitDecide;
    }
    return kHitNone;
}
