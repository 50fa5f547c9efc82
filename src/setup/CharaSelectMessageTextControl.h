#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/TextCastParameter.h"

class MessageManager;
class TaskBase;

namespace CharaSelect {

// The description of the character under the cursor in the one-player layout: one message
// of the description table, drawn in the font of the window's text cast (two fonts), and
// laid out again whenever the cast moves.
class MessageTextControl {
public:
    static constexpr int kFonts = 2;
    static constexpr uint8_t kDrawLayer = 40;

    virtual ~MessageTextControl() = default;
    // The two fonts "<base>_F<n><language>.narc" and the table "<base><language>.mtx" (both
    // resolved by language); the managers are child tasks of the owner.
    virtual void load(TaskBase* owner, const char* baseName);
    // While shown: the cast read again, and the message shown again when it changed.
    virtual void update();
    // Both managers drop their message; nothing is shown.
    virtual void clear();
    virtual void setVisible(bool visible);
    // Show message (group, index) at the cast.
    void show(uint16_t messageGroup, uint16_t messageIndex);
    // The window's layer and its text cast: the cast's parameters are read and the text
    // counts as shown.
    void bind(const Flitmark::LayerHandle& layerHandle, const char* castName);

    Flitmark::LayerHandle layer;
    Flitmark::CastHandle cast;
    TextCastParameter params;
    int32_t fontId = 0;
    MessageManager* managers[kFonts] = {};
    uint8_t shown = 0;
    uint16_t group = 0;
    uint16_t index = 0;

private:
    void present();
};

} // namespace CharaSelect
