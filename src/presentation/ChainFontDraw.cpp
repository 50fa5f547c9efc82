/*
 * Draws a chain count and its word as one row of glyphs advanced by a pen, scaled around the
 * font's position. The owner sets position, scale and alpha between draws, while count and layout
 * width are fixed at construction from the same number. Each draw also refreshes the anchor, the
 * font's position with the field origin added.
 */
#include "presentation/ChainFontDraw.h"

#include "graphic/Graphic.h"
#include "presentation/NubiField2P.h"
#include "presentation/PresentGfx.h"

namespace Nubi::P2P {

namespace {

// The last value offsets the word against the digits: 16 + 96 = 112 ends style 0 level with the
// digits, while -32 starts the tall word of style 4 before them.
constexpr ChainFontDraw::Glyph kWords[ChainFontDraw::kStyles] = {
    {196, 124, 128, 96, 16},  // style 0
    {332, 124, 128, 96, 40},  // styles 1 and 3
    {4, 244, 128, 96, 40},    // style 2
    {332, 124, 128, 96, 40},
    {276, 244, 224, 176, -32},  // style 4, the wide word
};
constexpr ChainFontDraw::Glyph kPrefix{140, 244, 128, 96, 0};

} // namespace

// The count is clamped to 0..255 to fit its byte, and layoutWidthOf clamps the same way, so the
// width matches the digits drawn. A null view gives screen side 0.
ChainFontDraw::ChainFontDraw(TaskBase* owner, NubiField2P* fieldView, ResTex* texture, int drawStyle, int number)
    : DrawList::Obj(owner, fieldView ? fieldView->getScreenSide() : 0), style(drawStyle), textureA(texture),
      textureB(texture), layoutWidth(layoutWidthOf(number, drawStyle)),
      count(static_cast<uint8_t>(number < 0 ? 0 : (number > 255 ? 255 : number)))
{
    layer = kLayer;
    view.set(fieldView);
}

// The caller's array needs room for three digits. A zero inside the number is kept and the ones
// digit is always written: 105 gives 1, 0, 5 and 0 gives a single 0.
int ChainFontDraw::shownDigits(int number, int* digits)
{
    const int hundreds = number / 100 % 10, tens = number / 10 % 10, ones = number % 10;
    int n = 0;
    if (hundreds != 0) digits[n++] = hundreds;
    if (tens != 0 || hundreds != 0) digits[n++] = tens;
    digits[n++] = ones;
    return n;
}

float ChainFontDraw::layoutWidthOf(int number, int drawStyle)
{
    int digits[3];
    const int shown = shownDigits(number < 0 ? 0 : (number > 255 ? 255 : number), digits);
    // For 105 in style 4 this is 28 + 14 + 32, plus 24 below, or 98.
    float width = 14.0f * static_cast<float>(shown - 1) + 14.0f + 32.0f;
    if (drawStyle == 3) width += 32.0f;
    if (drawStyle == 4) width += 24.0f;
    return width;
}

ChainFontDraw::Glyph ChainFontDraw::digitGlyph(int digit)
{
    // Eight digits fit in a row, so digit 9 is at u 65, v 121.
    return {static_cast<float>(digit % 8 * 64 + 1), static_cast<float>(digit / 8 * 120 + 1), kDigitWidth,
            kDigitHeight, 0.0f};
}

const ChainFontDraw::Glyph* ChainFontDraw::wordGlyph(int drawStyle)
{
    return drawStyle >= 0 && drawStyle < kStyles ? &kWords[drawStyle] : nullptr;
}

const ChainFontDraw::Glyph& ChainFontDraw::prefixGlyph() { return kPrefix; }

void ChainFontDraw::draw()
{
    auto* fieldView = static_cast<NubiField2P*>(view.get());
    if (fieldView) {
        anchorX = x + fieldView->getOrigin().x;
        anchorY = y + fieldView->getOrigin().y + 14.0f;
    }
    Graphic_if* g = presentGfx();
    // Once the transform has been pushed, each way out must pop it; a failed push returns without
    // a pop.
    if (!g || !fieldView || !fieldView->pushPlainTransform(0.0f, 0.0f)) return;
    if (alpha < 8 || !textureA) {
        g->popMatrix(1);
        return;
    }
    g->setBlendMode(1);
    g->setColor(1.0f, 1.0f, 1.0f);
    g->setAlpha(static_cast<float>(alpha) / 255.0f);
    g->setTexture(textureA);
    g->translate(x, -y, 0.0f);
    g->scale(scaleX, scaleY, 1.0f);
    // This shift comes after the scale and is scaled with it, so the text grows around its
    // position instead of drifting sideways.
    g->translate(-0.5f * layoutWidth, 6.0f, 0.0f);
    float pen = 0.0f;
    if (style == 3) {
        g->drawTexRect(0.0f, kPrefix.y, 0.0f, kPrefix.u, kPrefix.v, kPrefix.width, kPrefix.height);
        pen = kPrefix.width;
    }
    int digits[3];
    const int shown = shownDigits(count, digits);
    for (int i = 0; i < shown; ++i) {
        const Glyph d = digitGlyph(digits[i]);
        g->drawTexRect(pen, 0.0f, 0.0f, d.u, d.v, d.width, d.height);
        pen += kDigitWidth;
    }
    g->setTexture(textureB);
    // A style outside the table has no word, and the digits stand alone.
    if (const Glyph* word = wordGlyph(style)) g->drawTexRect(pen, word->y, 0.0f, word->u, word->v, word->width, word->height);
    g->setAlpha(1.0f);
    g->popMatrix(1);
}

} // namespace Nubi::P2P
