#pragma once

#include "menu/CommonPopup.h"
#include "menu/InternetMenuPopupTextViewOnly.h"

// "Please wait": a network popup message wrapped in the window, no buttons; only its owner
// closes it.
class BusyPopup : public InternetMenuPopupTextViewOnly, public CommonPopup {
public:
    BusyPopup(TaskBase* owner, FlitmarkScenePlayer* player, int32_t unused, int32_t messageCode);
    ~BusyPopup() override;

    void onOpened() override;
    void drawText(MessageManager* text, Flitmark::CastHandle& cast) override;

    Flitmark::LayerHandle windowLayer;
};
