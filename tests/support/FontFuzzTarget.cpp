#include "FontFuzzTarget.h"

#include "graphic/FifParser.h"

#include "formats/FontWriter.h"

namespace {

size_t g_accepted = 0;

} // namespace

// Parse the bytes as a font; when accepted, look every code up and place every glyph's
// cell that lies below the glyph count, as a glyph query does.
extern "C" int fontFuzzTestOneInput(const uint8_t* data, size_t size)
{
    FifParser parser;
    if (!parser.parse(data, size)) return 0;
    ++g_accepted;
    volatile int sum = 0;
    for (uint32_t code = 0; code <= 0xFFFF; code += 0x3F) sum = sum + parser.find(uint16_t(code));
    for (uint32_t i = 0; i < parser.glyphCount(); ++i) {
        const FifGlyphRecord r = parser.record(uint16_t(i));
        sum = sum + parser.find(r.code);
        if (r.cell < parser.glyphCount()) {
            // A cell on a page the font lacks is kept: that glyph is only drawn without a picture.
            const FifCell cell = parser.cellOf(r.cell);
            if (cell.page < 0 || cell.page >= parser.pageCount()) continue;
            if (cell.column < 0 || cell.column >= parser.cellsPerRow()) return 1;  // a cell placed off its row
            sum = sum + cell.column + cell.row;
        }
    }
    return 0;
}

size_t fontFuzzAccepted()
{
    return g_accepted;
}

std::vector<std::vector<uint8_t>> fontFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    {
        Formats::FontFile f;
        f.pageCount = 2;
        f.cellsPerRow = 4;
        f.rowsPerPage = 2;
        f.pageWidth = f.pageHeight = 128;
        for (uint16_t i = 0; i < 16; ++i) f.glyphs.push_back({int8_t(i - 3), uint8_t(i), 2, uint16_t(0x41 + 0x100 * (i % 3)), i});
        seeds.push_back(Formats::buildFontFile(f));
        f.glyphs.resize(1);
        seeds.push_back(Formats::buildFontFile(f));
        f.glyphs.clear();
        seeds.push_back(Formats::buildFontFile(f));
    }
    return seeds;
}
