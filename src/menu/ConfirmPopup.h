#pragma once

#include "menu/CommonPopup.h"
#include "menu/InternetMenuPopupWithYesOrNo.h"

// A network popup message with two "window02__button" buttons: decide answers 0 or 1 (the
// button's cursor) once the press has played out and the window closed; back answers -1 at
// once. Every opening starts on the first button.
class ConfirmPopup : public InternetMenuPopupWithYesOrNo, public CommonPopup {
public:
    static constexpr int32_t kResultBack = -1;

    ConfirmPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode);
    ~ConfirmPopup() override;

    void onAnimationEnd(int32_t action) override;
    void onButton(int32_t kind, int32_t cursor) override;
    bool keepsCursorOnClose() override;
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;
};
