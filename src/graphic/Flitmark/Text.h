#pragma once

#include <cstddef>
#include <cstdint>

#include "graphic/Flitmark/Allocator.h"

// The library's own text: a string laid out inside an image cast's rectangle, one quad per
// character, with glyphs taken from texture cells of the project's texture lists. Strings
// are 8-bit with two-byte characters in Shift-JIS; the pair CR LF breaks a line.

namespace Flitmark {

class Cast;
class DrawInterface;

namespace textflag {
constexpr uint32_t kWrap = 0x1;
constexpr uint32_t kLineHeightFromGlyphs = 0x2;
constexpr int kAlignHorizontalShift = 2;
constexpr int kAlignVerticalShift = 4;
constexpr uint32_t kAlignMask = 0x3;
constexpr uint32_t kAlignCentre = 1, kAlignEnd = 2;
} // namespace textflag

// One character of a text: its code, and whether it is a line break.
struct TextCharacter {
    uint32_t code = 0;
    bool lineBreak = false;
};

// Read the character at `text` (NUL-terminated). Returns the bytes it takes: 0 at the end,
// 2 for a two-byte character or a CR LF pair, else 1. A lead byte that the end follows is
// read as a one-byte character, so nothing past the terminator is ever read.
size_t readTextCharacter(const uint8_t* text, TextCharacter& out);

// One laid-out character before the owner's world matrix applies: the quad's local
// corners in vertex order (2D, y down; the 3D classes negate y), and its crop.
struct GlyphQuad {
    float corners[4][2];
    int16_t textureList;
    int16_t texture;
    float uMin, vMin, uMax, vMax; // all 0 for a character without glyph
};

class Text : public Base {
public:
    virtual ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Lay the text out into the glyph cells.
    virtual void rebuildGlyphs() = 0;
    virtual void drawGlyphs(DrawInterface& drawInterface) = 0;
    virtual bool allocateGlyphs() = 0;
    virtual void freeGlyphs() = 0;
    // The owner's cell corners must be rebuilt (and it is not drawn until they are).
    virtual void markOwnerStale();

    // Replace the string; false (the default string then in use) when the copy fails.
    bool setString(const char* string);
    // The first glyph entry of the glyph map with this code, or null.
    const uint8_t* findGlyph(uint32_t code) const;
    // The pixel size of the glyph map's first entry; (0, 0) without one.
    void defaultGlyphSize(float& width, float& height) const;
    // Count lines and glyphs, and place the text block in the available area.
    void measure();

    // The string in use: the own copy, or the text data's default string.
    const char* string() const;
    const uint8_t* textData() const { return data_; }
    Cast* owner() const { return owner_; }
    float availableWidth() const { return availableWidth_; }
    float availableHeight() const { return availableHeight_; }
    int32_t lineBreakCount() const { return lineBreaks_; }
    int32_t glyphCount() const { return glyphCount_; }
    float startX() const { return startX_; }
    float startY() const { return startY_; }
    bool measuredWithTextures() const { return measuredWithTextures_; }
    float textHeight() const { return textHeight_; }

protected:
    // For an image cast whose image data names `textData`.
    Text(const uint8_t* textData, Cast* owner);

    // The common first steps of a rebuild: false when there is nothing to lay out.
    bool readyToLayOut();
    // Lay out glyph-count quads into `out` with the screen-fit scale (sx, sy); returns
    // the number written.
    uint32_t layOut(GlyphQuad* out, float sx, float sy) const;

private:
    // The pixel size of a character's glyph; false (and 0, 0) when it has none.
    bool glyphSize(uint32_t code, float& width, float& height, const uint8_t** entry, float uv[4]) const;

    const uint8_t* data_ = nullptr;
    Cast* owner_ = nullptr;
    float availableWidth_ = 0.0f;
    float availableHeight_ = 0.0f;
    int32_t lineBreaks_ = 0;
    int32_t glyphCount_ = 0;
    float startX_ = 0.0f;
    float startY_ = 0.0f;
    float textHeight_ = 0.0f;
    bool measuredWithTextures_ = false;
    char* ownString_ = nullptr;
};

} // namespace Flitmark

namespace Flitmark {

// The text of a 2D or 3D image cast: glyph cells of that family.
template <typename Cell>
class TextOf final : public Text {
public:
    TextOf(const uint8_t* textData, Cast* owner);
    ~TextOf() override;

    void rebuildGlyphs() override;
    void drawGlyphs(DrawInterface& drawInterface) override;
    bool allocateGlyphs() override;
    void freeGlyphs() override;

    const Cell* glyphCells() const { return cells_; }
    // Cells laid out by the last rebuild.
    uint32_t builtCount() const { return built_; }

private:
    Cell* cells_ = nullptr;
    GlyphQuad* quads_ = nullptr;
    uint32_t built_ = 0;
};

struct FMS_CELL2D;
struct FMS_CELL3D;
using Text2D = TextOf<FMS_CELL2D>;
using Text3D = TextOf<FMS_CELL3D>;

} // namespace Flitmark
