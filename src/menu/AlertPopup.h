#pragma once

#include "menu/CommonPopup.h"
#include "menu/InternetMenuPopupTextViewOnly.h"

// A network popup message centred in the window; decide and back close it only where the
// owner enabled them, and an owner can arm a timer that closes it.
class AlertPopup : public InternetMenuPopupTextViewOnly, public CommonPopup {
public:
    static constexpr int32_t kTimerOff = -10;

    AlertPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode);
    ~AlertPopup() override;

    void update() override;
    void onButton(int32_t kind, int32_t cursor) override;
    // With decide enabled a press plays "press" on the alert's own window layer; the owner
    // names no layer, so nothing is looked up by name.
    void onPointerPress(FlitmarkScenePlayer* player, const char* layerName) override;
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;

    uint8_t backEnabled = 0;
    uint8_t decideEnabled = 0;
    int32_t autoCloseFrames = kTimerOff;  // an owner arms it with a frame count
};
