/*
 * Loads the message font for the window's text cast and keeps the window layer, so that onOpened()
 * can start its "loop" animation without a second lookup.
 */
#include "menu/BusyPopup.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/MenuText.h"
#include "menu/PopupLayer.h"

BusyPopup::BusyPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode)
    : InternetMenuPopupTextViewOnly(owner, player, unused)
{
    mapMessage(messageCode);
    windowLayer = popupFindLayer(scenePlayer, "window_popup_bg");
    textCast = flitFindCast(windowLayer, "sysfont1");
    Flitmark::CastHandle cast = textCast;
    menuTextLoadFont(text, cast, 2, -1);
    popupTextAttachTable(text);
}

BusyPopup::~BusyPopup()
{
    // This handle refers to a layer of the popup's layout, so it is given up before
    // releaseLayout().
    windowLayer.release();
    releaseLayout(this);
}

void BusyPopup::onOpened()
{
    popupPlay(windowLayer, "loop");
    InternetMenuPopupTextViewOnly::onOpened();
}

void BusyPopup::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    menuTextPutMessageWrapped(manager, cast, textRow, textIndex, 1);
}
