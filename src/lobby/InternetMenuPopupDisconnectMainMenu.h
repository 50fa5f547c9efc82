#pragma once

#include <cstdint>

#include "menu/InternetMenuPopupWithYesOrNo.h"

// The disconnect question of the online top menu: "no" or back closes it with result 0;
// "yes" keeps it open while the network manager disconnects and then closes it with result
// 1. The disconnect wait is bounded: after 3600 frames the popup closes with result 1 all
// the same (the connection is being taken down and the menu leaves).
class InternetMenuPopupDisconnectMainMenu : public InternetMenuPopupWithYesOrNo {
public:
    static constexpr int32_t kWaitFrames = 3600;
    static constexpr int32_t kMessage = 9;
    enum State : int32_t { kCloseNow = -1, kAsking = 0, kAnswered = 1, kRequested = 2, kWaitBusy = 3,
                           kWaitDisconnect = 4, kDone = 5 };

    InternetMenuPopupDisconnectMainMenu(TaskBase* owner, FlitmarkScenePlayer* player);
    ~InternetMenuPopupDisconnectMainMenu() override;

    void update() override;
    void onOpen() override;
    void onClose() override;
    void onAnimationEnd(int32_t action) override;
    bool setCursor(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;

    int32_t state = kAsking;
    int32_t waitFrames = 0;

    static const CursorTable& cursorTableYesNo();
};
