/*
 * Shows wrapped text in a popup window and puts it there again on every update. The text always
 * passes through refreshText to the virtual drawText, so a derived popup can change the words by
 * overriding drawText alone.
 */
#include "menu/InternetMenuPopupTextViewOnly.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "menu/CommonPopup.h"
#include "menu/MenuText.h"
#include "menu/PopupCursorTables.h"
#include "menu/PopupLayer.h"

namespace {

constexpr char16_t kPlaceholder[] = u"B0B0B0B0B0B0";

} // namespace

InternetMenuPopupTextViewOnly::InternetMenuPopupTextViewOnly(TaskBase* owner, FlitmarkScenePlayer* player,
                                                             int32_t unused)
    : PopupController(player, &popupOneCellTable, unused, true)
{
    text = popupTextCreate(owner);
    textTask_.set(text);
    // Named with its class because a virtual call made during construction would not reach a
    // derived override anyway.
    InternetMenuPopupTextViewOnly::buildLayout();
}

InternetMenuPopupTextViewOnly::~InternetMenuPopupTextViewOnly()
{
    textCast.release();
    // The text object is a task of the owner, so it is destroyed through the task handle and the
    // raw pointer is then cleared.
    popupTextDestroy(textTask_);
    text = nullptr;
}

void InternetMenuPopupTextViewOnly::buildLayout()
{
    textCast = flitFindCast(popupFindLayer(scenePlayer, "window_popup_bg"), "sysfont1");
}

void InternetMenuPopupTextViewOnly::update()
{
    PopupController::update();
    refreshText();
}

void InternetMenuPopupTextViewOnly::onClose() { popupTextClear(text); }
void InternetMenuPopupTextViewOnly::onClosed() { popupTextClear(text); }

void InternetMenuPopupTextViewOnly::onOpened()
{
    popupPlayUnlessCurrent(popupFindLayer(scenePlayer, "window_popup_bg"), "loop");
    refreshText();
}

void InternetMenuPopupTextViewOnly::onButton(int32_t, int32_t) {}

void InternetMenuPopupTextViewOnly::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    menuTextPutStringWrapped(manager, cast, kPlaceholder, 1);
}

void InternetMenuPopupTextViewOnly::refreshText()
{
    // drawText takes a changeable reference; passing a copy keeps an override from replacing the
    // stored handle.
    Flitmark::CastHandle cast = textCast;
    drawText(text, cast);
}
