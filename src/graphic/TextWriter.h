#pragma once

#include "graphic/DrawList.h"
#include "graphic/TextAnchor.h"
#include "graphic/TextCodeBuffer.h"

class ResArchiveFont;

// Draws text as textured rectangles, one per glyph, from bitmap fonts. Its owner does not
// hand it strings: it fills the code buffer (reset, then appends), and every frame the
// writer walks the whole buffer and draws it, one triangle-list batch per run of glyphs on
// the same page.
class TextWriter : public DrawList::Obj, public TextCodeBuffer, private TextGlyphSink {
public:
    // A draw object of the owner task with the default mode byte and a buffer of
    // 8 x textLength codes (256 when 0); an empty font of its own.
    TextWriter(TaskBase* owner, int textLength);
    // Deletes the buffer, the custom glyph table and the writer's own font.
    ~TextWriter() override;

    // Blend mode, matrix pushed and reset to identity, the walk, the matrix popped; nothing
    // while the anchor's cast is off screen, and each glyph's alpha taken down to the strength
    // the anchor's cast is shown with.
    void draw() override;

    // The font the writer owns (the owner may load into it and select it).
    ResArchiveFont* ownFont() const { return ownFont_; }

    // The cast the text stands on (set by whoever places the text on a cast).
    TextAnchor anchor;

protected:
    // A custom glyph draws its whole texture's height centred on its width. Its image is
    // copied to texture memory first; only a texture with that copy is drawable.
    bool customGlyphRecord(const TextCustomGlyph& custom, FontGlyph& out) override;

private:
    void page(ResTex* texture) override;
    void quad(const TextQuad& quad) override;

    ResArchiveFont* ownFont_ = nullptr;
    bool batchOpen_ = false;
    float strength_ = 1.0f;  // the anchor's, for the draw under way
};
