#pragma once

#include "graphic/ResFontBase.h"

#include <map>

// A font for layout tests: every glyph has the metrics given for its code (unknown codes
// get the unknown-glyph record). Page "textures" and blocks are the addresses of two
// markers and are never dereferenced by the layout.
class TextTestFont : public ResFontBase {
public:
    struct Glyph {
        int left, width, advance, page;
        bool drawable = true;
    };

    TextTestFont() : ResFontBase(nullptr) {}

    static ResTex* pageMarker(int page) { return reinterpret_cast<ResTex*>(&markers[page & 1]); }

    bool load(const char*, int) override { return false; }
    int lineHeight() const override { return height; }
    int charWidth() const override { return 12; }
    void getGlyph(FontGlyph& out, uint16_t code) override
    {
        out = FontGlyph{};
        auto it = glyphs.find(code);
        if (it == glyphs.end()) return;
        const Glyph& g = it->second;
        out.left = g.left;
        out.width = g.width;
        out.advance = g.advance;
        out.height = height;
        out.marginX = marginX;
        out.marginY = marginY;
        out.sourceX = 100 + code;
        out.sourceY = 7;
        out.page = g.page;
        out.texture = pageMarker(g.page);
        out.block = g.drawable ? reinterpret_cast<VramBlock*>(&markers[2]) : nullptr;
    }
    FontMetrics metrics(uint16_t code) const override
    {
        auto it = glyphs.find(code);
        if (it == glyphs.end()) return kUnknownMetrics;
        return {it->second.left, it->second.width, it->second.advance};
    }
    void detach() override {}
    ResTex* pageTexture(int, int page) const override { return pageMarker(page); }

    std::map<uint16_t, Glyph> glyphs;
    int height = 16;
    int marginX = 0;
    int marginY = 0;

private:
    alignas(16) static inline char markers[3][16] = {};
};
