#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class VramBlock;

// What the text writer draws one glyph from: a cell of a font page.
struct FontGlyph {
    VramBlock* block = nullptr;  // the page's texture-memory block; null: not drawable
    int left = 0;                // A: left bearing
    int width = 12;              // B: black-box width
    int advance = 12;            // (A + B + C) mod 256
    int height = 10;             // character height (low byte)
    int pageWidth = 256;
    int pageHeight = 256;
    int sourceX = 16;
    int sourceY = 16;
    uint32_t pageFormat = 0;
    int page = -1;
    int marginX = 0;             // (cell width - character width) / 2
    int marginY = 0;             // (cell height - character height) / 2
    int fontIndex = 0;
    ResTex* texture = nullptr;
};

// Metrics of a glyph: left bearing, black-box width and advance.
struct FontMetrics {
    int left;
    int width;
    int advance;
};

// The font interface the text writer and the message manager use. A work item of its owner
// task (or of none).
class ResFontBase : public TaskBase::WorkClass {
public:
    // The metrics and record of a code no font has.
    static constexpr FontMetrics kUnknownMetrics = {0, 12, 12};

    explicit ResFontBase(TaskBase* owner) : TaskBase::WorkClass(owner) {}

    // Load a font archive by its "Japanese" name, resolved for the language.
    virtual bool load(const char* path, int language) = 0;
    // Character height of the first font, also the line height (24 without fonts).
    virtual int lineHeight() const = 0;
    // Nominal character width of the first font (12 without fonts).
    virtual int charWidth() const = 0;
    // The advance of `metrics`.
    virtual int advanceOf(uint16_t code) const { return metrics(code).advance; }
    // What a newline adds to the cursor y besides the line spacing (0 for these fonts).
    virtual int lineAdvance() const { return 0; }
    // The glyph record of a code (the unknown glyph when no font has it).
    virtual void getGlyph(FontGlyph& out, uint16_t code) = 0;
    virtual FontMetrics metrics(uint16_t code) const = 0;
    virtual ResTex* pageTextureOf(const FontGlyph& glyph) const { return glyph.texture; }
    // Forget the fonts without freeing them.
    virtual void detach() = 0;
    // A page texture; null for indices out of range.
    virtual ResTex* pageTexture(int font, int page) const = 0;
    virtual bool usesLinearFilter() const { return true; }
};
