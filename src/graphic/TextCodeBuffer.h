#pragma once

#include "graphic/ResFontBase.h"

#include <cstddef>
#include <cstdint>

class ResTex;

// A glyph drawn from its own texture instead of a font cell (attached by the owner).
struct TextCustomGlyph {
    uint16_t code;
    uint16_t width;   // advance and drawn width
    ResTex* texture;
};

// One glyph as the text writer draws it: corners top-left, top-right, bottom-left,
// bottom-right in screen pixels (y down), their source texels, depth and colour.
struct TextQuad {
    float x[4];
    float y[4];
    float u[4];
    float v[4];
    float z;
    uint32_t color;  // 0xRRGGBBAA
};

// Receives what a walk of the code buffer draws.
class TextGlyphSink {
public:
    virtual ~TextGlyphSink() = default;
    // The glyphs that follow come from another page (the first glyph's page included).
    virtual void page(ResTex* texture) = 0;
    // A shadow quad (before its glyph) or a glyph quad.
    virtual void quad(const TextQuad& quad) = 0;
};

// The text writer's code buffer and the state it carries: characters mixed with state
// codes 0xF800-0xF80E (position, scale, colour, font, spacing, wrap width, fixed advance,
// shadow, outline), each followed by its argument words, low word first. Every frame the whole
// buffer is walked from a complete state block, so a frame never depends on the last.
class TextCodeBuffer {
public:
    enum StateCode : uint16_t {
        kCursorX = 0xF800,
        kCursorY = 0xF801,
        kScaleX = 0xF802,
        kScaleY = 0xF803,
        kColor = 0xF804,
        kFont = 0xF805,
        kLineSpacing = 0xF806,
        kExtraSpacing = 0xF807,
        kWrapWidth = 0xF808,
        kFixedAdvance = 0xF809,
        kShadowX = 0xF80A,
        kShadowY = 0xF80B,
        kShadowDepth = 0xF80C,
        kShadowColor = 0xF80D,
        kOutlineColor = 0xF80E,
    };

    // A buffer of 8 × textLength codes (256 when 0).
    explicit TextCodeBuffer(int textLength);
    virtual ~TextCodeBuffer();
    TextCodeBuffer(const TextCodeBuffer&) = delete;
    TextCodeBuffer& operator=(const TextCodeBuffer&) = delete;

    // Clear the buffer and write the complete state block; cursor x becomes 0.
    void reset();
    void setColor32(uint32_t color);
    // An outline of that colour round every glyph that follows (alpha 0: none).
    void setOutlineColor(uint32_t color);
    void setPosition(float x, float y);
    void setScale(float sx, float sy);
    // Append state code 0xF800 + kind with a float (kind 4 and 13 write its bits as a
    // colour); kinds 2 and 3 also store the scale. The font's kind 5 is not written.
    void writeFloatCode(int kind, float value);
    // Append a string's characters up to its 0 and return the sum of their advances. Codes
    // of the control range are dropped: only the writer's own state codes may steer it.
    float writeText(const char16_t* text);
    // The advance of a code at the current scale and fixed advance.
    float glyphAdvance(uint16_t code) const;
    // Cursor x to 0, cursor y down by the font's line advance and the line spacing.
    void newline();

    // Walk the buffer as a draw does, handing each glyph (and its shadow) to the sink.
    void layout(TextGlyphSink& sink);

    // Select the font that the next reset writes (null: none).
    void setFont(ResFontBase* newFont) { font = newFont; }
    // Copy a custom glyph table sorted by code; `lastIndex` is the index of its last
    // entry (-1 or a null table: none).
    bool setCustomGlyphs(const TextCustomGlyph* table, int lastIndex);
    const TextCustomGlyph* findCustom(uint16_t code) const;

    const uint16_t* codes() const { return buffer_; }
    size_t codeCount() const { return used_; }
    size_t capacity() const { return capacity_; }

    // State as the owner sets it and the buffer carries it.
    ResFontBase* font = nullptr;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    uint32_t color = 0xFFFFFFFFu;
    float lineSpacing = 0.0f;
    float extraSpacing = 0.0f;
    float wrapWidth = 0.0f;
    float fixedAdvance = 0.0f;
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    uint32_t shadowColor = 0;
    float shadowDepth = 2.0f;
    // The outline: the glyph drawn in this colour this far off in each of eight directions,
    // under the glyph.
    uint32_t outlineColor = 0;
    static constexpr float kOutlineWidth = 2.0f;
    int blendMode = 1;
    uint16_t angle = 0;
    float originX = -1.0f;  // (-1, -1): the first glyph's top-left corner
    float originY = -1.0f;
    float offsetX = 0.0f;   // added to every position code
    float offsetY = 0.0f;
    int charCount = 0;

protected:
    // Fill the record of a custom glyph from its texture; false when it cannot be drawn.
    virtual bool customGlyphRecord(const TextCustomGlyph& custom, FontGlyph& out);

private:
    bool append(const uint16_t* words, size_t count);
    void appendFloat(uint16_t code, float value);
    void appendWord32(uint16_t code, uint32_t value);

    uint16_t* buffer_ = nullptr;
    size_t capacity_ = 0;
    size_t used_ = 0;
    TextCustomGlyph* custom_ = nullptr;
    int customLast_ = -1;
};
