#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class MessageManager;

// A text cast's parameters in screen terms: what a message manager needs to draw a text
// where the cast is, and what is compared to know that the cast has moved.
class TextCastParameter {
public:
    virtual ~TextCastParameter() = default;

    // Read the cast (the caller sets displayIndex first); nothing without a cast.
    void readFromCast(const Flitmark::CastHandle& cast);
    // Display, glyph scale, angle, colour and the two alignments onto a message manager.
    void applyTo(MessageManager* manager) const;
    // Every field except displayIndex equal (floats exactly).
    bool sameAs(const TextCastParameter& other) const;

    uint8_t displayIndex = 0;
    float x = 0.0f;
    float y = 0.0f;
    int16_t angle = 0;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    uint32_t colour = 0;  // 0xRRGGBBAA
    int32_t fontType = 0;
    int32_t alignH = 0;
    int32_t alignV = 0;
};
