#pragma once

#include "menu/CommonPopup.h"
#include "menu/PopupController.h"

// The waiting indicator: an animated logo ("loading_logo") with a looping sound and no
// window, text or buttons. Only its owner closes it, or its 60-second timeout, which
// answers 2 (an owner's close answers 1).
class WaitingLogoPopup : public PopupController, public CommonPopup {
public:
    static constexpr int32_t kTimeoutFrames = 3600;
    static constexpr int32_t kResultWaiting = 1;
    static constexpr int32_t kResultTimedOut = 2;
    static constexpr int32_t kLoopSound = 22;

    WaitingLogoPopup(int32_t unused, FlitmarkScenePlayer* player);
    // Stops the looping sound when the popup goes while it plays.
    ~WaitingLogoPopup() override;

    // The logo plays "in" or "out" in place of a window.
    void playWindow(bool in) override;
    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    bool setCursor(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;

    Flitmark::LayerHandle logoLayer;
    int32_t loopSound = -1;  // the voice serial of the loop, -1 none
    int32_t frames = 0;

private:
    void stopLoopSound();
};
