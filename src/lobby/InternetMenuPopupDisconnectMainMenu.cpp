/*
 * Runs the yes/no question as a state machine in which the network is touched only from update.
 * onButton records the answer and locks the cursor, and onAnimationEnd turns the end of the press
 * into a close for "no" or into kRequested for "yes". From there update aborts authentication,
 * waits for the manager to stop being busy, disconnects, waits again and closes. One frame counter
 * bounds both waits together.
 */
#include "lobby/InternetMenuPopupDisconnectMainMenu.h"

#include "graphic/FlitmarkScenePlayer.h"
#include "graphic/MessageManager.h"
#include "graphic/TextWriter.h"
#include "menu/CommonPopup.h"
#include "menu/MenuText.h"
#include "online/AuthenticationInet_Win.h"
#include "online/NetworkManager.h"

namespace {

constexpr int32_t kTextArea = 2;
constexpr int32_t kMessageKind = 0;

constexpr CursorTableEntry kYesNoEntries[2] = {
    {"dummy", -1, -1, 1, 1, 0, 0, 0, 0, 0},
    {"dummy", -1, -1, 0, 0, 0, 0, 0, 0, 0},
};
constexpr CursorTable kYesNo = {kYesNoEntries, 2};

} // namespace

const CursorTable& InternetMenuPopupDisconnectMainMenu::cursorTableYesNo() { return kYesNo; }

InternetMenuPopupDisconnectMainMenu::InternetMenuPopupDisconnectMainMenu(TaskBase* owner, FlitmarkScenePlayer* player)
    : InternetMenuPopupWithYesOrNo(owner, player, &kYesNo, kMessageKind, true)
{
    popupTextAttachTable(text);
    Flitmark::CastHandle cast = textCast;
    menuTextLoadFont(text, cast, kTextArea, -1);
    // Indexed by the cursor's cell: cell 0 answers 0 (no), cell 1 answers 1 (yes).
    results[0] = 0;
    results[1] = 1;
    resultCount = 2;
}

InternetMenuPopupDisconnectMainMenu::~InternetMenuPopupDisconnectMainMenu() = default;

void InternetMenuPopupDisconnectMainMenu::onButton(int32_t kind, int32_t at)
{
    // Only the first answer counts. Decide on cell 1 gives 1; back, or a cell outside 0 to 1,
    // gives 0.
    if (state != kAsking || (kind != kButtonDecide && kind != kButtonBack)) return;
    // The base plays the decide or back sound with the press or the closing.
    result = kind == kButtonDecide && at >= 0 && at < resultCount ? results[at] : 0;
    resultState = kResultSet;
    state = kAnswered;
    InternetMenuPopupWithYesOrNo::onButton(kind, at);
}

void InternetMenuPopupDisconnectMainMenu::onAnimationEnd(int32_t action)
{
    if ((state != kAsking && state != kAnswered) || action != kActionPressed) return;
    if (result == 1) {
        // The popup stays open here; update carries the request on.
        state = kRequested;
        waitFrames = 0;
        return;
    }
    state = kAnswered;
    close();
}

bool InternetMenuPopupDisconnectMainMenu::setCursor(int32_t at)
{
    if (state != kAsking) return false;
    return InternetMenuPopupWithYesOrNo::setCursor(at);
}

void InternetMenuPopupDisconnectMainMenu::onOpen()
{
    state = kAsking;
    InternetMenuPopupWithYesOrNo::onOpen();
}

void InternetMenuPopupDisconnectMainMenu::onClose() { InternetMenuPopupWithYesOrNo::onClose(); }

void InternetMenuPopupDisconnectMainMenu::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    popupTextPutCentred(this, manager, cast, 0, kMessage);
}

void InternetMenuPopupDisconnectMainMenu::update()
{
    NetworkManager* net = networkManager;
    switch (state) {
    case kCloseNow:
        state = kAsking;
        close();
        break;
    case kRequested:
        // Aborted first, since disconnect is held back until the manager is no longer busy.
        if (net && net->authentication) net->authentication->abortAuthentication();
        state = kWaitBusy;
        break;
    case kWaitBusy:
        if (!net || !net->isBusy()) {
            if (net) net->disconnect();
            state = kWaitDisconnect;
        }
        break;
    case kWaitDisconnect:
        if (!net || !net->isBusy()) {
            state = kDone;
            close();
        }
        break;
    default: break;
    }
    // A manager that never stops being busy must not keep the question up for ever.
    if ((state == kWaitBusy || state == kWaitDisconnect) && ++waitFrames > kWaitFrames) {
        // A time-out in kWaitBusy means disconnect was not called yet; in kWaitDisconnect it
        // already was.
        if (state == kWaitBusy && net) net->disconnect();
        state = kDone;
        close();
    }
    InternetMenuPopupWithYesOrNo::update();
}
