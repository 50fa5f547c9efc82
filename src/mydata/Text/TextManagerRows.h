#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Text/TextManagerBase.h"

namespace MyData::Text {

// The texts of the row-editing my-data screens: the help line on "message_window"'s cast
// "sysfont_window" of the main scene, the popup message on "window_popup_bg"'s "sysfont1" of
// the popup window and the saving message on the same cast of the saving window. A popup's
// message is shown once the window's in animation has ended.
class TextManagerRows : public TextManagerBase {
public:
    enum Message : uint8_t { kPopupMessage = 0, kSavingMessage = 1 };
    static constexpr uint8_t kHelpLayer = 79;
    static constexpr uint8_t kPopupLayer = 19;

    TextManagerRows(TaskBase* owner, FlitmarkScenePlayer* scenePlayer, FlitmarkScenePlayer* popupWindow,
                    FlitmarkScenePlayer* savingWindow);
    ~TextManagerRows() override;

    // While a layer is watched the active message follows its cast; when the layer's
    // animation ends an armed message gets its visibility.
    void update() override;
    // Arm `which` to be shown (show) once the layer's animation ends; the handle is released.
    void showPopupTextAfter(Flitmark::LayerHandle& layer, bool show, uint8_t which);
    void hidePopupTexts();
    // Message `id` of row 0 on the help line, shown and laid out (once per change).
    void showHelp(int32_t id);
    // Message `id` on the popup or saving message, shown and laid out.
    void setPopupMessage(uint8_t which, int32_t id);
    FlitmarkCastMessage* message(uint8_t which) const { return which == kSavingMessage ? savingText.get() : popupText.get(); }

    Flitmark::LayerHandle helpLayer;
    Flitmark::CastHandle helpCast;
    Flitmark::LayerHandle popupLayer;
    Flitmark::CastHandle popupCast;
    Flitmark::LayerHandle savingLayer;
    Flitmark::CastHandle savingCast;
    CastText helpText;
    CastText popupText;
    CastText savingText;
    uint8_t showPending = 0;
    uint8_t showValue = 0;
    uint8_t armed = kPopupMessage;
    int32_t helpId = -1;
};

} // namespace MyData::Text
