#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Handle.h"
#include "graphic/Flitmark/Layer.h"

// One rule slot of a list screen's info panel: a rule's value shown in one of four forms,
// each a layer of its own (one digit, two digits, three digits, or a text image), moved onto
// the slot's position cast. Only the current form's layer is shown, and only while the slot
// is visible.
class InfoRuleSlot {
public:
    enum Form : uint8_t { kFormOneDigit = 0, kFormTwoDigits = 1, kFormThreeDigits = 2, kFormText = 3 };
    static constexpr int kForms = 4;
    // The text form shows this image when the room's rules are not custom.
    static constexpr int kFixedTextImage = 11;

    InfoRuleSlot() = default;
    ~InfoRuleSlot() { release(); }
    InfoRuleSlot(const InfoRuleSlot&) = delete;
    InfoRuleSlot& operator=(const InfoRuleSlot&) = delete;

    // Show a value: the form follows from the text permission and the value's digits. A
    // negative value (a row without a record) shows no image: the form's layer is hidden.
    void setValue(int32_t value);
    // Show or hide the slot (only the current form's layer, and only with a value to show).
    void setVisible(bool shown);
    // Hide all four form layers.
    void hideAll();
    // Move the current form's placement cast onto the position cast.
    void placeOnPosition();
    // Give the current form's placement cast the alpha the position cast is shown with, so
    // that the row comes and goes with the panel it stands on as that fades in or out.
    void takeStrengthOfPosition();
    // Let go of every layer and cast.
    void release();

    Flitmark::LayerHandle formLayers[kForms];
    Flitmark::CastHandle formCasts[kForms];
    Flitmark::CastHandle positionCast;
    uint8_t form = kFormOneDigit;
    bool textFormAllowed = false;
    bool textShowsValue = false;
    bool visible = false;
    bool hasImage = true;  // false after a negative value

private:
    void applyVisibility();
};
