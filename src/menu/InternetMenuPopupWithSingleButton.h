#pragma once

#include "menu/PopupController.h"
#include "runtime/TaskBase.h"

// A popup with a text and one button ("online_02_button", or "ok_button" for variant 1);
// the base of the check popup. Decide presses the button; back closes.
class InternetMenuPopupWithSingleButton : public PopupController {
public:
    // Variant selector 7 selects layout variant 1; without `build` the subclass binds its
    // button itself (its layout need not have the base's).
    InternetMenuPopupWithSingleButton(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused,
                                      int32_t variantSelector, bool build = true);
    ~InternetMenuPopupWithSingleButton() override;

    void update() override;
    void onOpen() override;
    void onClose() override;
    void onOpened() override;
    void onButton(int32_t kind, int32_t cursor) override;
    void buildLayout() override;
    // System text 28, wrapped.
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;
    void refreshText() override;

    MessageManager* text = nullptr;  // a child task of the owner
    Flitmark::LayerHandle buttonLayer;
    Flitmark::CastHandle buttonCast;
    int32_t layoutVariant = 0;

protected:
    TaskHandle textTask_;
};
