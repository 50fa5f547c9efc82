#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "mydata/Text/TextManagerBase.h"

namespace MyData::Text::Kansyou {

// The viewing screen's popup texts: five texts on the cast "sysfont1" of the layer
// "window_popup_bg" of the four popup scenes (texts 3 and 4 share the fourth popup's cast);
// text n belongs to popup kind n. A text can be held back until a layer's animation ends.
class TextManagerKansyou : public TextManagerBase {
public:
    static constexpr int kPopups = 4;
    static constexpr int kTexts = 5;
    static constexpr uint8_t kDrawLayer = 19;
    // Row 0 entries: the menu popup's line by cursor, and the confirmation.
    static constexpr int32_t kMenuTextCursor0 = 49;
    static constexpr int32_t kMenuTextCursor1 = 48;
    static constexpr int32_t kMenuTextCursor2 = 50;
    static constexpr int32_t kConfirmText = 51;

    // `popupPlayers` are the four popup scenes' players in popup order (null entries: none).
    TextManagerKansyou(TaskBase* owner, FlitmarkScenePlayer* scenePlayer, FlitmarkScenePlayer* const popupPlayers[kPopups]);
    ~TextManagerKansyou() override;

    // A pending text is kept on its cast; when the watched layer's animation ends it gets its
    // visibility and the manager rests.
    void update() override;
    // Show text `index` once the layer's current animation ends (a layer whose animation has
    // end frame 0 leaves the texts alone and clears the pending text). The handle is released.
    void showTextAfterLayer(Flitmark::LayerHandle& layer, int32_t index);
    // The menu popup's line for a cursor (0, 1, 2; any other as 0).
    void showMenuText(int32_t cursor);
    void showConfirmText();
    void hideAllTexts();

    static int32_t menuTextEntry(int32_t cursor);
    FlitmarkCastMessage* text(int32_t index) const { return index >= 0 && index < kTexts ? popupTexts[index].get() : nullptr; }

    Flitmark::LayerHandle popupLayers[kPopups];
    Flitmark::CastHandle popupTextCasts[kPopups];
    CastText popupTexts[kTexts];
    uint8_t textPending = 0;
    uint8_t textWantVisible = 0;
    Flitmark::LayerHandle textLayer;
    int32_t textIndex = 0;
};

} // namespace MyData::Text::Kansyou
