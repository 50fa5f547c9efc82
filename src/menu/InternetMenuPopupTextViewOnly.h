#pragma once

#include "menu/PopupController.h"
#include "runtime/TaskBase.h"

// A popup that shows a text in its window and takes no buttons; the base of the busy and
// alert popups. Its text lies in the cast "sysfont1" of the window layer.
class InternetMenuPopupTextViewOnly : public PopupController {
public:
    InternetMenuPopupTextViewOnly(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused);
    ~InternetMenuPopupTextViewOnly() override;

    void update() override;
    void onClose() override;
    void onOpened() override;
    void onClosed() override;
    // Ignores every button: only the owner closes it.
    void onButton(int32_t kind, int32_t cursor) override;
    void buildLayout() override;
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;
    void refreshText() override;

    Flitmark::CastHandle textCast;
    MessageManager* text = nullptr;  // a child task of the owner

protected:
    TaskHandle textTask_;
};
