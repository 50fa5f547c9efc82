/*
 * Puts the room making question on a two-button window: the constructor sets the font, attaches
 * the text table and collects the window's casts, and a button press is turned into a result
 * before the base class handles it.
 */
#include "lobby/InternetMenuPopupConfirmRoomMaking.h"

#include "graphic/FlitmarkCastOps.h"
#include "graphic/MessageManager.h"
#include "menu/CommonPopup.h"
#include "menu/InternetFlitmarkExt.h"
#include "menu/PopupLayer.h"

namespace {

constexpr const char* kButtonList = "window02__button";
constexpr const char* kButtonPlaces[2] = {"pos_window02__button1", "pos_window02__button2"};

} // namespace

InternetMenuPopupConfirmRoomMaking::InternetMenuPopupConfirmRoomMaking(TaskBase* owner, FlitmarkScenePlayer* player,
                                                                       const CursorTable* table)
    : InternetMenuPopupWithYesOrNo(owner, player, table, 0, false)
{
    // Indexed by button position, these match what onButton stores: position 0 gives 0, position 1
    // gives 1.
    results[0] = 0;
    results[1] = 1;
    resultCount = 2;
    if (text) text->setFont(kFont);
    popupTextAttachTable(text);
    // The base constructor cannot reach this class's override, so the layout is built here, once
    // the base part exists.
    InternetMenuPopupConfirmRoomMaking::buildLayout();
}

InternetMenuPopupConfirmRoomMaking::~InternetMenuPopupConfirmRoomMaking() = default;

void InternetMenuPopupConfirmRoomMaking::onButton(int32_t kind, int32_t position)
{
    // Both conditions must hold: deciding on position 0 gives 0, and so does any other button kind
    // pressed while on position 1.
    result = kind == kButtonDecide && position == 1 ? 1 : 0;
    resultState = kResultSet;
    InternetMenuPopupWithYesOrNo::onButton(kind, position);
}

void InternetMenuPopupConfirmRoomMaking::buildLayout()
{
    buttonCopies = new InternetFlitmarkExt(1);
    buttonCopies->addList(scenePlayer, kButtonList, kButtons, nullptr);
    Flitmark::LayerHandle window = popupFindLayer(scenePlayer, "window_popup_bg");
    textCast = flitFindCast(window, "sysfont1");
    // kButtonPlaces holds two names, so kButtons must not exceed 2.
    for (int i = 0; i < kButtons; ++i) {
        buttonLayers[i] = buttonCopies->getLayer(kButtonList, i);
        buttonCasts[i] = flitFindCast(buttonLayers[i], "window02_button_shadow");
        logoCasts[i] = flitFindCast(buttonLayers[i], "window02_button_logo_on");
        extraCasts[i] = flitFindCast(buttonLayers[i], "window02_button_logo_off");
        positionCasts[i] = flitFindCast(window, kButtonPlaces[i]);
    }
    layoutBuilt = 1;
}

void InternetMenuPopupConfirmRoomMaking::drawText(MessageManager* manager, Flitmark::CastHandle& cast)
{
    popupTextPutCentred(this, manager, cast, 0, kMessage);
}
