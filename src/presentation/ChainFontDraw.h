#pragma once

#include "graphic/DrawList.h"

#include <cstdint>

class ResTex;

// The picture of a chain font: the chain count in large digits (leading zeros left out)
// followed by the word of its style, centred on the font's position by its layout width
// and drawn in the field view's plain transform.

namespace Nubi::P2P {

class NubiField2P;

class ChainFontDraw : public DrawList::Obj {
public:
    static constexpr uint8_t kLayer = 12;
    static constexpr int kStyles = 5;
    static constexpr float kDigitWidth = 56.0f;
    static constexpr float kDigitHeight = 112.0f;

    // A source rectangle of the glyph sheet and the height it is drawn at.
    struct Glyph {
        float u, v, width, height, y;
    };

    ChainFontDraw(TaskBase* owner, NubiField2P* view, ResTex* texture, int style, int count);

    void draw() override;

    // The layout width of a count in a style: 14 per shown digit and 32 for the word, plus
    // 32 for the prefix of style 3 and 24 for the wide word of style 4.
    static float layoutWidthOf(int count, int style);
    // The glyph of a digit, and the word (and prefix) of a style (null: none).
    static Glyph digitGlyph(int digit);
    static const Glyph* wordGlyph(int style);
    static const Glyph& prefixGlyph();
    // The digits drawn for a count, most significant first; answers how many (1 to 3).
    static int shownDigits(int count, int* digits);

    int style;
    TaskHandle view;
    ResTex* textureA;
    ResTex* textureB;
    float scaleX = 0.0f, scaleY = 0.0f;
    float x = 0.0f, y = 0.0f;
    float anchorX = 0.0f, anchorY = 0.0f;
    float layoutWidth;
    uint8_t alpha = 255;
    uint8_t count;
};

} // namespace Nubi::P2P
