#pragma once

// The room options popup of the room making screen: two option buttons (the room key on or
// off, the latency filter) whose values left and right change with wrap-round, and an OK
// button. It opens when the screen has come in; closing writes the values into the screen's
// room block, and backing out of it marks the screen's options as cancelled.

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "lobby/RoomOptionButton.h"
#include "menu/PopupController.h"

class InternetRoomMakingTask;

class InternetRoomMakingInfoPopup : public PopupController {
public:
    static constexpr int kOptions = 2;
    static constexpr int32_t kOkItem = 2;
    // Awaited animations: the opening of the left arrow, the arrows' presses, OK's press.
    enum Action : int32_t { kActionArrowsIn = 4, kActionLeftPressed = 5, kActionRightPressed = 6, kActionOkPressed = 7 };

    // On the screen's "roomoption_popup" player, which the popup owns from now on.
    InternetRoomMakingInfoPopup(InternetRoomMakingTask* owner, FlitmarkScenePlayer* player);
    ~InternetRoomMakingInfoPopup() override;

    void update() override;
    void onOpened() override;
    // Key required for option 1 value 0; latency filter 0, 2, 3, 4 for option 2 values 2-5.
    void onClosed() override;
    void onAnimationEnd(int32_t action) override;
    bool setCursor(int32_t position) override;
    void onButton(int32_t kind, int32_t position) override;

    // Left or right newly pressed on an option steps it (wrapping); on OK only the sound.
    void changeOptionValue();

    InternetRoomMakingTask* owner = nullptr;
    Flitmark::LayerHandle optionLayers[kOptions];
    Flitmark::LayerHandle leftArrow;
    Flitmark::LayerHandle rightArrow;
    Flitmark::LayerHandle okButton;
    RoomOptionButton options[kOptions];
    uint8_t active = 0;
    int32_t optionCount = kOptions;

private:
    void buildOptionButtons();
    void placeOptionButtons();
    void showOptionValues();
    void placeArrows();
    void syncArrowLoop(Flitmark::LayerHandle& arrow, const Flitmark::LayerHandle& other);
    void playOutAnimations();
    Flitmark::LayerHandle item(int32_t position) const;
};
