/*
 * Runs a message popup that closes along one of two paths: update() counting an armed timer down,
 * or onButton() accepting an enabled button. Both set the timer to kTimerOff before they call
 * close(), so a running countdown cannot close the popup a second time.
 */
#include "menu/AlertPopup.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"
#include "runtime/SoundSystemXAudio2.h"

namespace {

constexpr int32_t kSoundDecide = 72;
constexpr int32_t kSoundBack = 73;

} // namespace

AlertPopup::AlertPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode)
    : InternetMenuPopupTextViewOnly(owner, player, unused)
{
    mapMessage(messageCode);
    textCast = flitFindCast(popupFindLayer(scenePlayer, "window_popup_bg"), "sysfont1");
    Flitmark::CastHandle cast = textCast;
    menuTextLoadFont(text, cast, 2, -1);
    popupTextAttachTable(text);
    resultCount = 0;
    if (decideEnabled) results[resultCount++] = 1;
    if (backEnabled) results[resultCount++] = 0;
}

AlertPopup::~AlertPopup() { releaseLayout(this); }

void AlertPopup::update()
{
    InternetMenuPopupTextViewOnly::update();
    // The count that reaches one closes in the same update.
    if (autoCloseFrames > 1) --autoCloseFrames;
    // An owner that arms 3 gets 2 in the first update, then 1 and the close in the second. Arming
    // 1 closes in the first update, while 0 and kTimerOff never meet this test.
    if (autoCloseFrames == 1) {
        autoCloseFrames = kTimerOff;
        close();
    }
}

void AlertPopup::onButton(int32_t kind, int32_t)
{
    // A button whose flag is zero makes no sound and leaves the timer running.
    if ((kind == kButtonBack && backEnabled) || (kind == kButtonDecide && decideEnabled)) {
        autoCloseFrames = kTimerOff;
        close();
        soundPlaySe(kind == kButtonBack ? kSoundBack : kSoundDecide);
    }
}

void AlertPopup::onPointerPress(FlitmarkScenePlayer*, const char*)
{
    if (!decideEnabled) return;
    popupPlay(popupFindLayer(scenePlayer, "window_popup_bg"), "press");
}

void AlertPopup::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    popupTextPutCentred(this, manager, cast, textRow, textIndex);
}
