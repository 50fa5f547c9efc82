#pragma once

#include "menu/PopupController.h"
#include "runtime/TaskBase.h"

class InternetFlitmarkExt;

// A popup with a text and two buttons side by side; the base of the confirm popup. The
// buttons are two copies of one layer that ride on the window while it opens and closes.
// A decision locks the popup until it opens again.
class InternetMenuPopupWithYesOrNo : public PopupController {
public:
    static constexpr int kButtons = 2;
    static constexpr int32_t kActionPressed = 4;

    // Variant selector 4 selects layout variant 1; without `build` the subclass binds the
    // layout itself.
    InternetMenuPopupWithYesOrNo(TaskBase* owner, FlitmarkScenePlayer* player, const CursorTable* table,
                                 int32_t variantSelector, bool build);
    ~InternetMenuPopupWithYesOrNo() override;

    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    void onClosed() override;
    bool setCursor(int32_t cursor) override;
    void onButton(int32_t kind, int32_t cursor) override;
    // While the window animates the buttons follow their locator casts.
    void onSceneDraw(FlitmarkScenePlayer* player) override;
    void buildLayout() override;
    // System text 27, wrapped.
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;
    void refreshText() override;

    // The button labels for a cursor (image cells of the logo casts).
    void showButtonStates(int32_t at);

    MessageManager* text = nullptr;  // a child task of the owner
    Flitmark::CastHandle textCast;
    int32_t layoutVariant = 0;
    InternetFlitmarkExt* buttonCopies = nullptr;  // owned
    uint8_t windowAnimating = 0;
    Flitmark::LayerHandle buttonLayers[kButtons];
    Flitmark::CastHandle buttonCasts[kButtons];
    Flitmark::CastHandle logoCasts[kButtons];
    Flitmark::CastHandle extraCasts[kButtons];
    Flitmark::CastHandle positionCasts[kButtons];
    Flitmark::CastHandle panelCasts[kButtons];
    uint8_t fixedLook = 0;
    uint8_t locked = 0;

protected:
    // Play one animation on the button at `at` and another on the other one.
    void playButtons(int32_t at, const char* chosen, const char* other);

    TaskHandle textTask_;
};
