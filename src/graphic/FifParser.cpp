#include "graphic/FifParser.h"

#include "platform/ByteReader.h"
#include "runtime/Memory.h"

#include <cstring>

namespace {

constexpr char kMagic[8] = {'F', 'O', 'N', 'T', 'D', 'A', 'T', 'F'};

} // namespace

FifParser::~FifParser() { clear(); }

void FifParser::clear()
{
    memFree(chainNext_);
    chainNext_ = nullptr;
    records_ = nullptr;
    glyphCount_ = 0;
    pageCount_ = pageWidth_ = pageHeight_ = cellsPerRow_ = rowsPerPage_ = 0;
    charWidth_ = charHeight_ = cellWidth_ = cellHeight_ = 0;
    for (uint16_t& head : bucketHead_) head = kNone;
}

bool FifParser::isFontFile(const void* data, size_t size)
{
    return data && size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0;
}

bool FifParser::parse(const void* data, size_t size)
{
    clear();
    if (size < kHeaderSize || !isFontFile(data, size)) return false;
    ByteReader r(data, size);
    r.seek(0x10);
    const uint32_t glyphs = r.u32();
    r.seek(0x18);
    const uint16_t pages = r.u16(), pageWidth = r.u16(), pageHeight = r.u16();
    r.seek(0x22);
    const uint16_t perRow = r.u16(), rows = r.u16();
    const uint16_t charWidth = r.u16(), charHeight = r.u16(), cellWidth = r.u16(), cellHeight = r.u16();
    if (!r.ok()) return false;

    // The glyph count is checked against the file before a record is looked at: a glyph index
    // is 16-bit, so more than 0xFFFF glyphs cannot be addressed either. The page and cell
    // layout reads nothing of the file: a grid larger than its page or a cell on a page the
    // font lacks only leaves those glyphs without a picture (see cellOf and the glyph query).
    if (glyphs > 0xFFFF || glyphs > (size - kHeaderSize) / kRecordSize) return false;

    const uint8_t* records = static_cast<const uint8_t*>(data) + kHeaderSize;
    uint16_t* next = nullptr;
    if (glyphs) {
        next = static_cast<uint16_t*>(memAlloc(sizeof(uint16_t) * glyphs, kHeapThreadDefault, 4, 0));
        if (!next) return false;
    }
    uint16_t bucketTail[kBuckets];
    for (int b = 0; b < kBuckets; ++b) bucketHead_[b] = bucketTail[b] = kNone;
    records_ = records;  // the chain walk below reads records through it
    for (uint32_t i = 0; i < glyphs; ++i) {
        ByteReader g(records + i * kRecordSize, kRecordSize);
        g.seek(0x0C);
        const uint16_t code = g.u16();
        next[i] = kNone;
        // Chains keep file order; a code already present keeps its first record, so a
        // duplicate is left out of the chain altogether.
        const int b = code & 0xFF;
        bool duplicate = false;
        for (uint16_t j = bucketHead_[b]; j != kNone; j = next[j]) {
            if (record(j).code == code) {
                duplicate = true;
                break;
            }
        }
        if (duplicate) continue;
        if (bucketTail[b] == kNone) bucketHead_[b] = uint16_t(i);
        else next[bucketTail[b]] = uint16_t(i);
        bucketTail[b] = uint16_t(i);
    }
    glyphCount_ = glyphs;
    pageCount_ = pages;
    pageWidth_ = pageWidth;
    pageHeight_ = pageHeight;
    cellsPerRow_ = perRow;
    rowsPerPage_ = rows;
    charWidth_ = charWidth;
    charHeight_ = charHeight;
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    chainNext_ = next;
    return true;
}

FifGlyphRecord FifParser::record(uint16_t index) const
{
    ByteReader g(records_ + size_t(index) * kRecordSize, kRecordSize);
    FifGlyphRecord out;
    out.left = static_cast<int8_t>(g.u32() & 0xFF);
    out.width = static_cast<uint8_t>(g.u32());
    out.right = static_cast<uint8_t>(g.u32());
    out.code = g.u16();
    out.cell = g.u16();
    return out;
}

uint16_t FifParser::find(uint16_t code) const
{
    if (!records_) return kNone;
    for (uint16_t i = bucketHead_[code & 0xFF]; i != kNone; i = chainNext_[i]) {
        if (record(i).code == code) return i;
    }
    return kNone;
}

FifCell FifParser::cellOf(uint16_t cell) const
{
    const uint32_t perPage = uint32_t(cellsPerRow_) * rowsPerPage_;
    // A grid without cells places no cell on any page.
    if (perPage == 0) return {-1, 0, 0};
    const uint32_t inPage = cell % perPage;
    return {int(cell / perPage), int(inPage % cellsPerRow_), int(inPage / cellsPerRow_)};
}
