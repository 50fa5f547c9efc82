#pragma once

#include <cstdint>
#include <vector>

// Writer of the game's bitmap fonts ("FONTDATF"): the exact inverse of FifParser, and the
// packing of fonts with their page images into a font archive.
namespace Formats {

struct FontGlyph {
    int8_t left = 0;     // A: left bearing
    uint8_t width = 0;   // B: black-box width
    uint8_t right = 0;   // C: right bearing
    uint16_t code = 0;   // UTF-16 code unit
    uint16_t cell = 0;   // cell index: page-major, then row, then column
};

struct FontFile {
    uint16_t pageCount = 1;
    uint16_t pageWidth = 256;
    uint16_t pageHeight = 256;
    uint16_t cellsPerRow = 8;
    uint16_t rowsPerPage = 8;
    uint16_t charWidth = 24;
    uint16_t charHeight = 24;
    uint16_t cellWidth = 32;
    uint16_t cellHeight = 32;
    std::vector<FontGlyph> glyphs;
    // Written into the glyph-count field instead of the number of records when not negative
    // (fixtures of broken fonts only).
    int64_t glyphCountOverride = -1;
};

// The font file's bytes.
std::vector<uint8_t> buildFontFile(const FontFile& font);

// Top-left texel of a cell on its page.
void fontCellOrigin(const FontFile& font, uint16_t cell, int* page, int* x, int* y);

// One font of an archive: its file and its page images (one DDS file per page).
struct FontArchiveEntry {
    std::vector<uint8_t> file;
    std::vector<std::vector<uint8_t>> pages;
};

// A font archive (".narc"): each font's file followed by its pages (stored packed), fonts in order.
std::vector<uint8_t> buildFontArchive(const std::vector<FontArchiveEntry>& fonts);

} // namespace Formats
