#pragma once

#include "graphic/FifParser.h"
#include "graphic/ResFontBase.h"

#include <cstdint>

class ResTex;

// Bitmap fonts loaded from a font archive (".narc"): each font is its "FONTDATF" file
// followed by its page images (DDS). Glyph queries search the fonts in archive order, so a
// later font fills in the codes an earlier one lacks.
class ResArchiveFont : public ResFontBase {
public:
    // One font: its file (owned), the parser over it and one texture per page.
    struct FifFont {
        uint8_t* data = nullptr;
        FifParser parser;
        int pageCount = 0;
        ResTex** pages = nullptr;   // null entries: pages that could not be made
    };

    // No fonts.
    explicit ResArchiveFont(TaskBase* owner);
    // Deletes every font: its data, parser and page textures.
    ~ResArchiveFont() override;
    ResArchiveFont(const ResArchiveFont&) = delete;
    ResArchiveFont& operator=(const ResArchiveFont&) = delete;

    // Load the archive named by its "Japanese" path, resolved for the language. False for a
    // missing path, a ".fnt" path or an archive that cannot be opened; the fonts loaded
    // before are deleted once the archive is known to be there. Members that are not font
    // files are skipped and the next member is taken as a font file; a font file whose
    // counts do not fit it fails the load, which then leaves no fonts.
    bool load(const char* path, int language) override;
    int lineHeight() const override;
    int charWidth() const override;
    void getGlyph(FontGlyph& out, uint16_t code) override;
    FontMetrics metrics(uint16_t code) const override;
    void detach() override;
    ResTex* pageTexture(int font, int page) const override;

    int fontCount() const { return fontCount_; }
    const FifFont* font(int index) const { return index >= 0 && index < fontCount_ ? &fonts_[index] : nullptr; }

private:
    void deleteFonts();
    // The first font with the code and its glyph index (false when none has it).
    bool find(uint16_t code, int* fontIndex, uint16_t* glyph) const;

    FifFont* fonts_ = nullptr;
    int fontCount_ = 0;
};

// A font archive that also owns one other object, deleted with it.
class ResSharedFont : public ResArchiveFont {
public:
    explicit ResSharedFont(TaskBase* owner) : ResArchiveFont(owner) {}
    ~ResSharedFont() override;

    // Take ownership of an object (the previous one is deleted).
    void setOwned(TaskBase::WorkClass* object);

private:
    TaskBase::WorkClass* owned_ = nullptr;
};

// The program-wide default font: empty at start, kept for the whole run.
ResSharedFont* fontGetDefault();

// The shared glyph table: a program-wide table of single glyphs, each its own texture of
// 32 x 32 texels, drawn in cells of one size. Its entries in use run from `first` to `last`
// (last below first: empty); it starts empty and the game puts nothing in it, so text drawn
// through it (the 8-player name plates' names) shows nothing.
struct FontSharedGlyph {
    uint16_t code;
    ResTex* texture;  // owned by the table; drawn through its device texture (its view)
    // How far the glyph moves the pen, in texels of its square (0: the whole square). The
    // ink sits in the middle of the square, so the square is centred on that advance.
    uint8_t advance = 0;
};

constexpr int kFontSharedCapacity = 512;
constexpr int kFontSharedTexels = 32;

struct FontSharedTable {
    FontSharedGlyph entries[kFontSharedCapacity];
    int first = 0;
    int last = -1;
};

// The table (for reading; entries change only through the functions below).
const FontSharedTable& fontSharedTable();
// Add a glyph image for a code after the last entry; the table takes the texture (and takes
// it off its owner task's work list). The index,
// or -1 (the texture stays the caller's) for no texture, a code of the control range
// 0xF800-0xF8FF or the code 0, a code already in the table, or a full table.
int fontAddShared(uint16_t code, ResTex* texture, uint8_t advance = 0);
// Draw a string from the table in the current colour and alpha, blend mode 1, each glyph a
// square cell of `size` x `scale` pixels, the pen moving on by the glyph's advance at that
// scale (a whole cell for a glyph without one), so that the letters stand as close as in
// print; the text's top at y: its left edge at x (align 0) or its middle on x (align 1). A
// character with no entry (or whose texture could not be made) leaves a cell empty. Returns
// the width of the string.
float fontDrawText(float x, float y, float size, float scale, int align, const char16_t* text);
// Delete the textures of the entries in use and empty the table.
void fontReleaseShared();
