#pragma once

// The characters a message box has written into its text writer, state codes skipped: what
// the writer draws every frame until it is reset; and where those characters are drawn.

#include "graphic/MessageManager.h"
#include "graphic/TextCodes.h"
#include "graphic/TextWriter.h"
#include "support/CastRect.h"

#include <algorithm>
#include <string>

inline std::u16string writtenText(const MessageManager* box)
{
    std::u16string out;
    const TextWriter* writer = box ? box->writer() : nullptr;
    if (!writer) return out;
    const uint16_t* codes = writer->codes();
    for (size_t i = 0; i < writer->codeCount(); ++i) {
        if (TextCode::isControl(codes[i])) {
            i += codes[i] == 0xF805 ? 4 : 2;  // the font code carries a pointer, the others a word
            continue;
        }
        out.push_back(char16_t(codes[i]));
    }
    return out;
}

// The screen rectangle (y down) the glyphs of a box's writer cover as its draw walks them,
// shadows and outlines included; invalid when it draws nothing.
inline LayoutRect writtenExtent(const MessageManager* box)
{
    struct Extent final : TextGlyphSink {
        void page(ResTex*) override {}
        void quad(const TextQuad& q) override
        {
            for (int i = 0; i < 4; ++i) {
                if (!r.valid) r = {q.x[i], q.x[i], q.y[i], q.y[i], true};
                r.left = std::min(r.left, q.x[i]);
                r.right = std::max(r.right, q.x[i]);
                r.top = std::min(r.top, q.y[i]);
                r.bottom = std::max(r.bottom, q.y[i]);
            }
        }
        LayoutRect r;
    } extent;
    if (TextWriter* writer = box ? box->writer() : nullptr) writer->layout(extent);
    return extent.r;
}
