#pragma once

#include <cstddef>
#include <cstdint>

// A bitmap font file ("FONTDATF", little-endian): a header with the page and cell layout
// and one 16-byte record per glyph (left bearing A as a signed byte, black-box width B,
// right bearing C, UTF-16 code, cell index), and a hash table from code to glyph.
//
// Header: 0x00 magic; 0x10 glyph count; 0x18 page count; 0x1A page width; 0x1C page
// height; 0x22 cells per row; 0x24 cell rows per page; 0x26 character width; 0x28
// character height (also the line height); 0x2A cell width; 0x2C cell height; glyph records
// from 0x38.

struct FifGlyphRecord {
    int8_t left;     // A
    uint8_t width;   // B
    uint8_t right;   // C
    uint16_t code;
    uint16_t cell;
};

// Where a glyph's cell lies: page, column and row of the cell grid.
struct FifCell {
    int page;
    int column;
    int row;
};

class FifParser {
public:
    static constexpr size_t kHeaderSize = 0x38;
    static constexpr size_t kRecordSize = 16;
    static constexpr int kBuckets = 256;
    static constexpr uint16_t kNone = 0xFFFF;

    FifParser() = default;
    ~FifParser();
    FifParser(const FifParser&) = delete;
    FifParser& operator=(const FifParser&) = delete;

    // Parse a font file (not owned; it must outlive the parser's use). Refused (false, the
    // parser left empty): no data, a wrong magic, or glyph records that do not fit the data.
    bool parse(const void* data, size_t size);
    // Whether the data begins with the font file's magic (a font file, sound or not).
    static bool isFontFile(const void* data, size_t size);
    void clear();
    bool parsed() const { return records_ != nullptr; }

    // Index of the first glyph record with the code, or kNone.
    uint16_t find(uint16_t code) const;
    // A glyph record (index below glyphCount).
    FifGlyphRecord record(uint16_t index) const;
    // The cell of a cell index (below glyphCount); page -1 when the grid has no cells. The
    // page may lie past the font's pages.
    FifCell cellOf(uint16_t cell) const;

    uint32_t glyphCount() const { return glyphCount_; }
    uint16_t pageCount() const { return pageCount_; }
    uint16_t pageWidth() const { return pageWidth_; }
    uint16_t pageHeight() const { return pageHeight_; }
    uint16_t cellsPerRow() const { return cellsPerRow_; }
    uint16_t rowsPerPage() const { return rowsPerPage_; }
    uint16_t charWidth() const { return charWidth_; }
    uint16_t charHeight() const { return charHeight_; }
    uint16_t cellWidth() const { return cellWidth_; }
    uint16_t cellHeight() const { return cellHeight_; }

private:
    const uint8_t* records_ = nullptr;
    uint32_t glyphCount_ = 0;
    uint16_t pageCount_ = 0, pageWidth_ = 0, pageHeight_ = 0;
    uint16_t cellsPerRow_ = 0, rowsPerPage_ = 0;
    uint16_t charWidth_ = 0, charHeight_ = 0, cellWidth_ = 0, cellHeight_ = 0;
    // Hash table: bucket = code & 0xFF; each bucket a chain of glyph indices in file order.
    uint16_t bucketHead_[kBuckets] = {};
    uint16_t* chainNext_ = nullptr;   // per glyph: the next glyph of its bucket
};
