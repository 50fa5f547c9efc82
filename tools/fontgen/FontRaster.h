#pragma once

#include "formats/FontWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// Renders glyphs of an installed font through FreeType into the cells of font pages.
//
// Each cell holds one glyph with its pen origin at the cell's left edge and its baseline
// at the font's ascent below the top, inside a one-texel transparent border, so linear
// filtering never bleeds a neighbour in. The game draws a glyph from (left bearing, row
// top) over its width plus the two borders, so the cell width is the widest glyph box plus
// two borders and the left bearing is never negative.
namespace FontRaster {

struct Request {
    std::string fontPath;
    int pixelSize = 24;              // nominal em size in pixels
    int pageSize = 256;              // pages are square
    std::vector<uint32_t> codes;     // code points to render (U+0000-U+FFFF)
};

struct Result {
    Formats::FontFile file;
    // One page of coverage per page: pageWidth × pageHeight bytes, rows top-down.
    std::vector<std::vector<uint8_t>> pages;
    std::vector<uint32_t> missing;   // requested codes the font has no glyph for
};

// Render a font; false with a reason when the font cannot be opened, a cell does not fit
// a page, or the glyphs need more than 65535 cells.
bool render(const Request& request, Result& result, std::string* error);

// The font as one font of a font archive: its "FONTDATF" file and one alpha-only DDS image
// per page (the text colour comes from the vertices).
Formats::FontArchiveEntry archiveEntry(const Result& result, int pageSize);

// Parse "0x20-0x7E,0x3042,65" into code points; false on a malformed list.
bool parseRanges(const std::string& text, std::vector<uint32_t>& codes);
// The printable BMP characters of UTF-8 text (a text-table source gives its tag names'
// letters too, which costs a few cells); false on bad UTF-8.
bool codesOfText(const std::string& text, std::vector<uint32_t>& codes);

} // namespace FontRaster
