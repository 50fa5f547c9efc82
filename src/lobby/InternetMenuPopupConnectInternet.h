#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/PopupController.h"

// The connect popup of the online top menu: while the loading logo turns it connects the
// network manager in internet mode, authenticates and signs in, and closes with result 1
// (connected; next popup 1 when no home region is known yet), 2 (no answer within 3600
// frames) or -1 (failed, after a full disconnect). Every wait is bounded: the disconnect
// after a failure gives up after 3600 frames of its own and reports -1 all the same.
class InternetMenuPopupConnectInternet : public PopupController {
public:
    static constexpr int32_t kTimeoutFrames = 3600;
    static constexpr int32_t kHomeRegionPopup = 1;
    enum State : int32_t { kFail = -1, kOpening = 0, kConnect = 1, kAuthenticate = 2, kAuthenticated = 3,
                           kLogin = 4, kLoggingIn = 5, kDone = 6, kDisconnect = 7, kDisconnecting = 8,
                           kAbort = 9, kAbortWait = 10 };

    // Over the first scene of the loading-logo project (the player is owned).
    explicit InternetMenuPopupConnectInternet(FlitmarkScenePlayer* player);
    ~InternetMenuPopupConnectInternet() override;

    void playWindow(bool in) override;
    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;

    Flitmark::LayerHandle logo;
    int32_t loopSound = -1;
    int32_t state = kOpening;
    int32_t frameCounter = 0;
    int32_t failFrames = 0;

private:
    void finish(int32_t value);
    void step();
};
