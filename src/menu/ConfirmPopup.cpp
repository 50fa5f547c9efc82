/*
 * Shows a network message with two buttons made from copies of one layer, and turns the player's
 * choice into a result. The constructor prepares the copies, casts and text. onButton then stores
 * the answer and locks the popup, and onAnimationEnd closes it after a press.
 */
#include "menu/ConfirmPopup.h"

#include "graphic/Flitmark/Layer.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/MenuText.h"
#include "menu/PopupCursorTables.h"
#include "menu/PopupLayer.h"

namespace {

constexpr const char* kButtonLayer = "window02__button";

} // namespace

ConfirmPopup::ConfirmPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t, int32_t messageCode)
    : InternetMenuPopupWithYesOrNo(owner, player, &popupTwoCellTable, messageCode, false)
{
    buttonCopies = new InternetFlitmarkExt(1);
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "window_popup_bg");
    textCast = flitFindCast(window, "sysfont1");
    buttonCopies->addList(scenePlayer, kButtonLayer, kButtons, nullptr);
    fixedLook = 0;
    for (int i = 0; i < kButtons; ++i) {
        buttonLayers[i] = buttonCopies->getLayer(kButtonLayer, i);
        buttonCasts[i] = flitFindCast(buttonLayers[i], "window02_button_shadow");
        logoCasts[i] = buttonCasts[i];
        panelCasts[i] = buttonCasts[i];
        positionCasts[i] = flitFindCast(window, i == 0 ? "pos_window02__button1" : "pos_window02__button2");
        // The two copies carry different labels.
        popupSetImageCell(flitFindCast(buttonLayers[i], "window02_button_logo_on"), i == 0 ? 1 : 0);
        popupSetImageCell(flitFindCast(buttonLayers[i], "window02_button_logo_off"), i == 0 ? 1 : 0);
    }
    mapMessage(messageCode);
    // The helper takes the handle by reference, so it gets a copy and textCast stays as it is.
    Flitmark::CastHandle cast = textCast;
    menuTextLoadFont(text, cast, 2, -1);
    popupTextAttachTable(text);
    results[0] = 0;
    results[1] = 1;
    resultCount = 2;
}

// Done here because both bases are destroyed after this body; the player is then deleted once, by
// CommonPopup.
ConfirmPopup::~ConfirmPopup() { releaseLayout(this); }

void ConfirmPopup::onAnimationEnd(int32_t action)
{
    if (action == kActionPressed) close();
}

void ConfirmPopup::onButton(int32_t kind, int32_t at)
{
    if (locked || kind > kButtonBack || kind < kButtonDecide) return;
    // The base handles the button first, so the result set below is the one that stays: decide at
    // 0 gives 0, decide elsewhere gives 1, back gives -1. The lock then ignores further buttons.
    InternetMenuPopupWithYesOrNo::onButton(kind, at);
    result = kind == kButtonDecide ? (at == 0 ? 0 : 1) : kResultBack;
    locked = 1;
    resultState = kResultSet;
}

bool ConfirmPopup::keepsCursorOnClose() { return false; }

void ConfirmPopup::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    popupTextPutCentred(this, manager, cast, textRow, textIndex);
}
