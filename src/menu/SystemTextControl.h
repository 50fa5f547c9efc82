#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "menu/TextCastParameter.h"

class MessageManager;
class ResText;
class TaskBase;

// A text bound to one cast of a layout that follows the cast while it animates, drawn with
// the system font and the system text table. Its owner calls update once a frame; the text
// is laid out again only when the cast's parameters change.
class SystemTextControl {
public:
    enum Mode : int32_t { kModeString = 0, kModeMessage = 1, kModeString2 = 2 };

    SystemTextControl() = default;
    // Releases the cast and the layer; the text manager is a child task of the owner and
    // dies with it.
    virtual ~SystemTextControl();
    SystemTextControl(const SystemTextControl&) = delete;
    SystemTextControl& operator=(const SystemTextControl&) = delete;

    // Follow the cast: lay the text out again when the cast moved or changed.
    virtual void update();

    // Bind to the named cast of a layer (the layer takes a reference of its own).
    void attach(const Flitmark::LayerHandle& layerHandle, const char* castName, uint8_t display);
    // Show a literal at the cast (the string must live while it is shown); the text manager
    // is made on the first call as a child task of the owner.
    void setString(TaskBase* owner, const char16_t* text, float lineSpacing, uint8_t unitSpacing);
    // Empty the text and stop following.
    void clear();

    Flitmark::LayerHandle layer;
    Flitmark::CastHandle cast;
    TextCastParameter params;
    uint8_t displayIndex = 0;
    uint8_t drawLayer = 20;
    uint8_t scratch[16] = {};
    float extraX = 0.0f;
    float extraY = 0.0f;
    float boxOffsetX = 0.0f;
    float boxOffsetY = 0.0f;
    MessageManager* text = nullptr;
    uint8_t active = 0;
    uint8_t visible = 1;
    const char16_t* string = nullptr;
    int32_t row = 0;
    int32_t column = 0;
    const char16_t* string2 = nullptr;
    int32_t mode = kModeString;

private:
    // Put the text of the current mode into the manager again.
    void selectText();

    ResText* table_ = nullptr;  // the system text table, when there is one
};
