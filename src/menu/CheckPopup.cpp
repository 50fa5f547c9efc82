/*
 * Runs a one-button popup whose close is put off until the button has played. onButton() starts
 * the wait with kActionPressed, and onAnimationEnd() closes the popup when that action comes back.
 * In between, the pressed flag refuses further presses; onOpened() clears it. The timer in
 * update() closes the popup directly, without playing the button.
 */
#include "menu/CheckPopup.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundBack = 73;
constexpr int32_t kActionPressed = 4;

} // namespace

CheckPopup::CheckPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode)
    : InternetMenuPopupWithSingleButton(owner, player, unused, messageCode, false)
{
    buttonLayer = popupFindLayer(scenePlayer, "ok_button");
    buttonCast = flitFindCast(buttonLayer, "ok_button_shadow");
    mapMessage(messageCode);
    Flitmark::CastHandle cast = flitFindCast(popupFindLayer(scenePlayer, "window_popup_bg"), "sysfont1");
    menuTextLoadFont(text, cast, 2, -1);
    popupTextAttachTable(text);
}

CheckPopup::~CheckPopup() { releaseLayout(this); }

void CheckPopup::update()
{
    InternetMenuPopupWithSingleButton::update();
    if (autoCloseFrames >= 1) --autoCloseFrames;
    // Arming 3 counts 2, 1, 0 and closes in the third update; arming 0 closes in the next one.
    // kTimerOff is negative, so it neither counts nor closes.
    if (autoCloseFrames == 0) {
        autoCloseFrames = kTimerOff;
        close();
    }
}

void CheckPopup::onOpened()
{
    InternetMenuPopupWithSingleButton::onOpened();
    pressed = 0;
}

void CheckPopup::onAnimationEnd(int32_t action)
{
    if (action == kActionPressed) close();
}

// With a single button there is no other position to move to, so every request is refused.
bool CheckPopup::setCursor(int32_t) { return false; }

void CheckPopup::onButton(int32_t kind, int32_t)
{
    if (kind > kButtonBack || kind < kButtonDecide || pressed) return;
    Flitmark::LayerHandle button = popupFindLayer(scenePlayer, "ok_button");
    if (kind == kButtonDecide) {
        popupPlay(button, "press");
        soundPlaySe(kSoundDecide);
    } else {
        soundPlaySe(kSoundBack);
    }
    // Back waits for whatever the button plays: a loop counts as ended after one wrap.
    startAnimation(button, kActionPressed);
    pressed = 1;
}

void CheckPopup::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    popupTextPutCentred(this, manager, cast, textRow, textIndex);
}
