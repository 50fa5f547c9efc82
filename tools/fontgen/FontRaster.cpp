/*
 * Turns font outlines into pages of glyph coverage and packs those pages for a font archive.
 * `parseRanges` and `codesOfText` append to a list of codes, which may repeat; `render` drops the
 * repeats, rasterises all glyphs first and only then lays out the cells, because the widest glyph
 * sets the cell width for the whole font. `archiveEntry` takes the finished result and stores the
 * coverage as the alpha of white images. A glyph's place in the list is also its cell number,
 * which ties the records to the pixels.
 */
#include "FontRaster.h"

#include "formats/DdsWriter.h"
#include "formats/MtxWriter.h"
#include "graphic/TextCodes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <set>

namespace FontRaster {

namespace {

constexpr int kBorder = 1;

// Owns the FreeType handles, so every early return in `render` frees them. The face goes first
// because it belongs to the library.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face()
    {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

bool fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

struct Rendered {
    uint32_t code;
    int left;      // pen to first ink column (not negative)
    int top;       // ascent minus the bitmap's top
    int width;
    int rows;
    int advance;
    std::vector<uint8_t> coverage;
};

} // namespace

bool render(const Request& request, Result& result, std::string* error)
{
    // Cleared up front, so nothing from an earlier font remains; after a failure the result may be
    // partly filled.
    result = Result{};
    Face f;
    if (FT_Init_FreeType(&f.library)) return fail(error, "FreeType does not start");
    if (FT_New_Face(f.library, request.fontPath.c_str(), 0, &f.face)) return fail(error, "cannot open " + request.fontPath);
    if (FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(request.pixelSize))) return fail(error, "size not available");
    // FreeType metrics are in 1/64 pixel, and adding 63 before the shift rounds up: 1500 is 23.4
    // pixels and gives 24. The descender is normally negative, hence the sign change.
    const int ascent = int((f.face->size->metrics.ascender + 63) >> 6);
    const int descent = int((-f.face->size->metrics.descender + 63) >> 6);
    const int lineHeight = ascent + descent;

    std::vector<Rendered> glyphs;
    std::set<uint32_t> seen;
    for (uint32_t code : request.codes) {
        // The control range is never drawn, so it never gets a cell.
        if (code > 0xFFFF || TextCode::isControl(code) || !seen.insert(code).second) continue;
        const FT_UInt index = FT_Get_Char_Index(f.face, code);
        // Index 0 is the font's "missing glyph" box. It is reported rather than drawn, as is a
        // glyph that fails to load.
        if (index == 0 || FT_Load_Glyph(f.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
            result.missing.push_back(code);
            continue;
        }
        const FT_GlyphSlot slot = f.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // A space has an empty bitmap, so the pixel mode matters only when there is width. Such a
        // glyph still gets a cell and an advance.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0) return fail(error, "font renders no grey coverage");
        Rendered g;
        g.code = code;
        // Ink left of the pen is moved right onto it: cells must not reach into their
        // neighbours, at the price of a pixel on a few slanted glyphs.
        g.left = std::max(0, int(slot->bitmap_left));
        g.top = ascent - int(slot->bitmap_top);
        g.width = int(bitmap.width);
        g.rows = int(bitmap.rows);
        // Rounded to the nearest pixel: 1000/64 is 15.6 and gives 16.
        g.advance = int((slot->advance.x + 32) >> 6);
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        // The next FT_Load_Glyph reuses the slot, so the coverage is copied out now. Source rows
        // are `pitch` bytes apart, which can be more than the width.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) g.coverage[size_t(y * g.width + x)] = bitmap.buffer[y * bitmap.pitch + x];
        // These limits are those of the int8_t and uint8_t fields the values are cast to below.
        if (g.left > 127 || g.width > 255 || g.advance > 255) return fail(error, "glyph too large for the font format");
        glyphs.push_back(std::move(g));
    }

    // Starts at 1 so that a font with no glyphs still has a cell with a width.
    int charWidth = 1;
    for (const Rendered& g : glyphs) charWidth = std::max(charWidth, g.left + g.width);
    Formats::FontFile& file = result.file;
    file.charWidth = uint16_t(charWidth);
    file.charHeight = uint16_t(lineHeight);
    file.cellWidth = uint16_t(charWidth + 2 * kBorder);
    file.cellHeight = uint16_t(lineHeight + 2 * kBorder);
    file.pageWidth = file.pageHeight = uint16_t(request.pageSize);
    // Must come before the divisions: a cell that fits gives at least one column and one row, so
    // `perPage` is not zero.
    if (file.cellWidth > request.pageSize || file.cellHeight > request.pageSize || file.charHeight > 255)
        return fail(error, "a cell does not fit a page");
    file.cellsPerRow = uint16_t(request.pageSize / file.cellWidth);
    file.rowsPerPage = uint16_t(request.pageSize / file.cellHeight);
    const size_t perPage = size_t(file.cellsPerRow) * file.rowsPerPage;
    if (glyphs.size() > 0xFFFF) return fail(error, "more than 65535 glyphs");
    // Rounds up, with at least one page. For a 256 page and 20x30 cells there are 12 * 8 = 96
    // cells, so 97 glyphs need (97 + 95) / 96 = 2 pages.
    const size_t pageCount = std::max<size_t>(1, (glyphs.size() + perPage - 1) / perPage);
    if (pageCount > 0xFFFF) return fail(error, "too many pages");
    file.pageCount = uint16_t(pageCount);
    result.pages.assign(pageCount, std::vector<uint8_t>(size_t(request.pageSize) * size_t(request.pageSize), 0));

    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Rendered& g = glyphs[i];
        Formats::FontGlyph record;
        record.code = uint16_t(g.code);
        record.cell = uint16_t(i);
        record.left = int8_t(g.left);
        record.width = uint8_t(g.width);
        // The right bearing may be negative and then wraps: advance 10, left 1 and width 11 give
        // -2, stored as 254, and 1 + 11 + 254 = 266 is 10 again mod 256.
        record.right = uint8_t((g.advance - g.left - g.width) & 0xFF);  // the advance is (A + B + C) mod 256
        file.glyphs.push_back(record);

        int page = 0, cellX = 0, cellY = 0;
        Formats::fontCellOrigin(file, record.cell, &page, &cellX, &cellY);
        std::vector<uint8_t>& pixels = result.pages[size_t(page)];
        // The game samples from (A, row top) over B + 2 borders: ink starts one border in.
        for (int y = 0; y < g.rows; ++y) {
            const int py = kBorder + g.top + y;
            // Ink above the ascent or below the descent would land in the border or another cell.
            // Columns need no such test, since `charWidth` covers every left + width.
            if (py < kBorder || py >= kBorder + lineHeight) continue;  // clipped to the line
            for (int x = 0; x < g.width; ++x) {
                const int px = g.left + kBorder + x;
                pixels[size_t(cellY + py) * size_t(request.pageSize) + size_t(cellX + px)] = g.coverage[size_t(y * g.width + x)];
            }
        }
    }
    return true;
}

// `pageSize` has to be the size `render` used, because coverage bytes are matched to image pixels
// by index alone.
Formats::FontArchiveEntry archiveEntry(const Result& result, int pageSize)
{
    constexpr uint32_t kFormatA8 = 65;
    Formats::FontArchiveEntry entry;
    entry.file = Formats::buildFontFile(result.file);
    for (const std::vector<uint8_t>& coverage : result.pages) {
        Formats::DdsImage image;
        image.format = kFormatA8;
        image.width = image.height = uint32_t(pageSize);
        Formats::RgbaImage surface = Formats::makeImage(uint32_t(pageSize), uint32_t(pageSize), 0x00FFFFFFu);
        // Only the fourth byte of each pixel, its alpha, takes the coverage.
        for (size_t i = 0; i < coverage.size(); ++i) surface.pixels[i * 4 + 3] = coverage[i];
        image.surfaces.push_back(std::move(surface));
        entry.pages.push_back(Formats::ddsWrite(image));
    }
    return entry;
}

bool parseRanges(const std::string& text, std::vector<uint32_t>& codes)
{
    size_t i = 0;
    // Reads one number at `i` and moves `i` past it. Base 0 accepts 0x for hexadecimal and a
    // leading 0 for octal, so "010" is 8.
    auto number = [&](uint32_t& out) {
        const char* start = text.c_str() + i;
        char* end = nullptr;
        const unsigned long v = std::strtoul(start, &end, 0);
        if (end == start || v > 0xFFFF) return false;
        i += size_t(end - start);
        out = uint32_t(v);
        return true;
    };
    // Each pass takes one code or range and the comma after it: "0x41-0x43,97" appends 0x41, 0x42,
    // 0x43 and 97. Codes from items before a malformed one stay in the list.
    while (i < text.size()) {
        uint32_t first = 0, last = 0;
        if (!number(first)) return false;
        last = first;
        if (i < text.size() && text[i] == '-') {
            ++i;
            if (!number(last) || last < first) return false;
        }
        for (uint32_t c = first; c <= last; ++c) codes.push_back(c);
        if (i < text.size()) {
            if (text[i] != ',') return false;
            ++i;
        }
    }
    return true;
}

bool codesOfText(const std::string& text, std::vector<uint32_t>& codes)
{
    // Decoding goes to a local list first, so bad UTF-8 leaves `codes` as it was.
    std::vector<uint32_t> all;
    if (!Formats::decodeUtf8(text, all)) return false;
    // Drops line breaks, tabs and other controls below the space, and code points too large for a
    // 16-bit glyph code.
    for (uint32_t c : all)
        if (c >= 0x20 && c <= 0xFFFF) codes.push_back(c);
    return true;
}

} // namespace FontRaster
