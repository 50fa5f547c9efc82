#pragma once

// The room making question: the network menus' yes/no popup on the room making layout's
// "window02_popup" scene, with its own buttons and the question from the network popup
// texts, written in the network popup's own font (not the common popups' one). Yes (the
// second button) answers 1, anything else 0.

#include "graphic/Flitmark/Handle.h"
#include "menu/InternetMenuPopupWithYesOrNo.h"

class MessageManager;

class InternetMenuPopupConfirmRoomMaking : public InternetMenuPopupWithYesOrNo {
public:
    static constexpr int32_t kMessage = 10;
    static constexpr const char* kFont = "vost/text/network/networkpop_F0Japanese.narc";

    InternetMenuPopupConfirmRoomMaking(TaskBase* owner, FlitmarkScenePlayer* player, const CursorTable* table);
    ~InternetMenuPopupConfirmRoomMaking() override;

    void onButton(int32_t kind, int32_t position) override;
    void buildLayout() override;
    void drawText(MessageManager* manager, Flitmark::CastHandle& cast) override;

    uint8_t layoutBuilt = 0;
};
