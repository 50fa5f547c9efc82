/*
 * Brings up the internet connection behind an animated logo, as a state machine advanced once per
 * update. The end of the opening animation starts the sound loop and picks the first state; from
 * there step connects, authenticates and logs in, waiting between stages until the manager or the
 * authentication object is no longer busy. A failure after connecting goes through a disconnect
 * before it ends in -1, while success ends in 1. An attempt that takes too long is closed with 2.
 */
#include "lobby/InternetMenuPopupConnectInternet.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkScenePlayer.h"
#include "lobby/InternetMenuPopupShussinchiMainMenu.h"
#include "menu/PopupLayer.h"
#include "online/AuthenticationInet_Win.h"
#include "online/DataStore_Win.h"
#include "online/NetworkManager.h"
#include "runtime/PlayerTable.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int32_t kSoundConnecting = 22;

// A single entry without moves: there is nothing to choose, and the answer comes from finish or
// the time-out.
constexpr CursorTableEntry kDummyEntries[1] = {{"dummy", -1, -1, -1, -1, 0, 0, 0, 0, 0}};
constexpr CursorTable kDummyTable = {kDummyEntries, 1};

} // namespace

InternetMenuPopupConnectInternet::InternetMenuPopupConnectInternet(FlitmarkScenePlayer* player)
    : PopupController(player, &kDummyTable, 0, false)
{
    logo = popupFindLayer(scenePlayer, "loading_logo");
    // The logo starts hidden: its "out" pose past the first frame.
    if (popupPlay(logo, "out")) logo->setFrame(1.0f);
    if (scenePlayer) scenePlayer->updateScene();
}

InternetMenuPopupConnectInternet::~InternetMenuPopupConnectInternet()
{
    // Covers a popup destroyed before onClose ran; onClose sets the serial to -1, so the sound is
    // not stopped twice.
    if (loopSound >= 0 && soundSystem) soundSystem->stopSe(loopSound);
    logo.release();
}

void InternetMenuPopupConnectInternet::playWindow(bool in)
{
    popupPlay(logo, in ? "in" : "out");
    Flitmark::LayerHandle awaited = logo;
    startAnimation(awaited, in ? kActionOpened : kActionClosed);
}

// step has no case for kOpening, so no connection work begins until onOpened picks a state.
void InternetMenuPopupConnectInternet::onOpen() { state = kOpening; }

void InternetMenuPopupConnectInternet::onOpened()
{
    popupPlay(logo, "loop");
    loopSound = soundPlaySe(kSoundConnecting);
    NetworkManager* net = networkManager;
    // A local connection already running cannot become an internet one.
    const bool localRunning = net && net->phase != NetworkManager::kPhaseIdle && net->connectionOpen == 1 &&
                              net->requestedKind == NetworkManager::kConnectionLocal;
    state = localRunning ? kFail : kConnect;
}

void InternetMenuPopupConnectInternet::onClose()
{
    if (loopSound >= 0 && soundSystem) soundSystem->stopSe(loopSound);
    loopSound = -1;
}

void InternetMenuPopupConnectInternet::drawText(MessageManager*, Flitmark::CastHandle& cast) { cast.release(); }

void InternetMenuPopupConnectInternet::finish(int32_t value)
{
    result = value;
    resultState = kResultSet;
    // Ends the popup as if the player had pressed decide, with the result already stored for the
    // base class.
    PopupController::onButton(kButtonDecide, cursor);
    state = kDone;
}

void InternetMenuPopupConnectInternet::step()
{
    NetworkManager* net = networkManager;
    AuthenticationInet_Win* auth = net ? net->authentication : nullptr;
    // Without a network manager there is nothing to connect: the failure result.
    if (!net && state >= kConnect && state != kDone) state = kFail;
    switch (state) {
    case kConnect:
        if (net->phase == NetworkManager::kPhaseIdle || net->connectionOpen != 1) {
            state = net->connect(NetworkManager::kConnectionInternet) ? kAuthenticate : kFail;
        }
        break;
    case kAuthenticate:
        if (!net->isBusy()) {
            // Without an authentication object the state still advances; the next one treats the
            // null as a failure and disconnects.
            if (auth) auth->beginAuthentication();
            state = kAuthenticated;
        }
        break;
    case kAuthenticated:
        if (!net->isBusy()) state = auth && auth->isSucceeded() ? kLogin : kDisconnect;
        break;
    case kLogin: {
        // Either source is enough: the data store or the flag of the first player entry.
        const bool homeKnown = (net->dataStore && net->dataStore->hasHomeRegion()) ||
                               (playerTable.entries[0].game.profileFlags & InternetMenuPopupShussinchiMainMenu::kHomeRegionSetBit) != 0;
        if (!net->dataStore || homeKnown) {
            if (auth) auth->beginLogin();
            state = kLoggingIn;
        } else {
            // With a data store but no known region, login is not begun here: the popup succeeds
            // and asks for the home region popup to follow.
            chainPopup = kHomeRegionPopup;
            chainRequested = 1;
            finish(1);
        }
        break;
    }
    case kLoggingIn:
        if (!auth) {
            state = kDisconnect;
        } else if (!auth->isBusy()) {
            if (auth->isSucceeded()) finish(1);
            else state = kDisconnect;
        }
        break;
    case kDisconnect:
        if (!net->isBusy()) {
            net->disconnect();
            state = kDisconnecting;
        }
        break;
    case kDisconnecting:
        if (!net->isBusy()) state = kFail;
        break;
    case kAbort:
        if (auth) auth->abortAuthentication();
        state = kDisconnect;
        break;
    case kAbortWait:
        if (!net->isBusy()) state = auth && auth->isSucceeded() ? kAbort : kDisconnect;
        break;
    case kFail:
        // A failure must not lead on to a follow-up popup.
        chainPopup = -1;
        chainRequested = 0;
        finish(-1);
        break;
    default: break;
    }
}

void InternetMenuPopupConnectInternet::update()
{
    // Runs before the time-out check, so an attempt that finishes in this frame is already kDone
    // and keeps its result.
    step();
    if (state >= kConnect && state < kDone) {
        // The counter is not reset between states, so the limit bounds the attempt as a whole, not
        // each stage.
        if (++frameCounter > kTimeoutFrames) {
            result = 2;
            resultState = kResultSet;
            chainPopup = -1;
            chainRequested = 0;
            close();
            // Back in kOpening, step does nothing and the time-out cannot fire again while the
            // popup closes.
            state = kOpening;
        }
    } else if (state >= kDisconnect) {
        // The way out after a failure is bounded too: a manager that never stops being busy
        // still ends in the failure result.
        if (++failFrames > kTimeoutFrames) state = kFail;
    }
    PopupController::update();
}
