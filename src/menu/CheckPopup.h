#pragma once

#include "menu/CommonPopup.h"
#include "menu/InternetMenuPopupWithSingleButton.h"

// A network popup message centred in the window over an "ok_button": decide or back plays
// out the button's current animation, then the popup closes; an owner can arm a timer that
// closes it.
class CheckPopup : public InternetMenuPopupWithSingleButton, public CommonPopup {
public:
    static constexpr int32_t kTimerOff = -10;

    CheckPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode);
    ~CheckPopup() override;

    void update() override;
    void onOpened() override;
    void onAnimationEnd(int32_t action) override;
    bool setCursor(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;

    int32_t autoCloseFrames = kTimerOff;
    uint8_t pressed = 0;
};
