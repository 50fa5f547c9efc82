/*
 * Runs a popup with a window text and one button, whose layer depends on a selector given at
 * construction. Opening, resting and closing play matching button animations, and the text is
 * visible only from onOpened until onClose. Each update puts the text again after the base has
 * run.
 */
#include "menu/InternetMenuPopupWithSingleButton.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "menu/CommonPopup.h"
#include "menu/PopupCursorTables.h"
#include "menu/PopupLayer.h"

namespace {

constexpr int32_t kVariantOkSelector = 7;
constexpr int32_t kSystemTextOk = 28;

} // namespace

// Selector 7 picks the "ok_button" layer and any other value "online_02_button". With build false
// the button handles stay empty until buildLayout is called.
InternetMenuPopupWithSingleButton::InternetMenuPopupWithSingleButton(TaskBase* owner, FlitmarkScenePlayer* player,
                                                                     int32_t unused, int32_t variantSelector,
                                                                     bool build)
    : PopupController(player, &popupOneCellTable, unused, true),
      layoutVariant(variantSelector == kVariantOkSelector ? 1 : 0)
{
    text = popupTextCreate(owner);
    textTask_.set(text);
    if (build) InternetMenuPopupWithSingleButton::buildLayout();
}

InternetMenuPopupWithSingleButton::~InternetMenuPopupWithSingleButton()
{
    buttonCast.release();
    buttonLayer.release();
    popupTextDestroy(textTask_);
    text = nullptr;
}

void InternetMenuPopupWithSingleButton::buildLayout()
{
    buttonLayer = popupFindLayer(scenePlayer, layoutVariant ? "ok_button" : "online_02_button");
    buttonCast = flitFindCast(buttonLayer, layoutVariant ? "ok_button_shadow" : "online_02_button_shadow");
}

void InternetMenuPopupWithSingleButton::update()
{
    PopupController::update();
    refreshText();
}

// The text stays hidden while the window is still moving in.
void InternetMenuPopupWithSingleButton::onOpen()
{
    popupPlayUnlessCurrent(buttonLayer, "in");
    popupTextShow(text, false);
}

void InternetMenuPopupWithSingleButton::onClose()
{
    popupPlayUnlessCurrent(buttonLayer, "out");
    popupTextShow(text, false);
    popupTextClear(text);
}

void InternetMenuPopupWithSingleButton::onOpened()
{
    popupPlay(popupFindLayer(scenePlayer, "window_popup_bg"), "loop");
    popupPlayUnlessCurrent(buttonLayer, "loop");
    popupTextShow(text, true);
    refreshText();
}

// Decide plays the press animation without closing here, and the two extra buttons are ignored.
// Every other kind closes the popup.
void InternetMenuPopupWithSingleButton::onButton(int32_t kind, int32_t)
{
    if (kind == kButtonDecide) {
        popupPlayUnlessCurrent(buttonLayer, "press");
    } else if (kind != kButtonExtra1 && kind != kButtonExtra2) {
        close();
    }
}

void InternetMenuPopupWithSingleButton::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    popupTextPutSystem(manager, cast, kSystemTextOk);
}

void InternetMenuPopupWithSingleButton::refreshText()
{
    // The text cast is looked up on each call, unlike the button's layer and cast, which
    // buildLayout stores.
    Flitmark::CastHandle cast = flitFindCast(popupFindLayer(scenePlayer, "window_popup_bg"), "sysfont1");
    drawText(text, cast);
}
