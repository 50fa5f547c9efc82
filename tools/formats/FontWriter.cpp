/*
 * Serialises a bitmap font description into one FONTDATF buffer and bundles such buffers with
 * their page images into a NARC archive. The archive step takes font files as finished bytes, so
 * each font is serialised before it is bundled. Cell lookup divides by the same grid fields that
 * go into the font header.
 */
#include "FontWriter.h"

#include "ByteWriter.h"
#include "NarcWriter.h"

#include <stdexcept>

namespace Formats {

std::vector<uint8_t> buildFontFile(const FontFile& font)
{
    if (font.glyphs.size() > 0xFFFF) throw std::invalid_argument("a font holds at most 65535 glyphs");
    ByteWriter w;
    w.raw("FONTDATF", 8);
    w.zeros(8);
    w.u32(font.glyphCountOverride >= 0 ? uint32_t(font.glyphCountOverride) : uint32_t(font.glyphs.size()));
    w.zeros(4);
    w.u16(font.pageCount);
    w.u16(font.pageWidth);
    w.u16(font.pageHeight);
    w.zeros(4);
    w.u16(font.cellsPerRow);
    w.u16(font.rowsPerPage);
    w.u16(font.charWidth);
    w.u16(font.charHeight);
    w.u16(font.cellWidth);
    w.u16(font.cellHeight);
    w.zeros(10);
    for (const FontGlyph& g : font.glyphs) {
        // The cast through uint8_t stores a bearing of -1 as 0x000000FF; widening the signed value
        // directly would write 0xFFFFFFFF.
        w.u32(uint8_t(g.left));
        w.u32(g.width);
        w.u32(g.right);
        w.u16(g.code);
        w.u16(g.cell);
    }
    return w.take();
}

// With the default 8 by 8 grid of 32-texel cells, cell 75 is index 11 on page 1, at x 96, y 32.
void fontCellOrigin(const FontFile& font, uint16_t cell, int* page, int* x, int* y)
{
    const int perPage = font.cellsPerRow * font.rowsPerPage;
    const int inPage = cell % perPage;
    *page = cell / perPage;
    *x = (inPage % font.cellsPerRow) * font.cellWidth;
    *y = (inPage / font.cellsPerRow) * font.cellHeight;
}

std::vector<uint8_t> buildFontArchive(const std::vector<FontArchiveEntry>& fonts)
{
    NarcWriter narc;
    for (const FontArchiveEntry& font : fonts) {
        // The font file is read as stored; its pages are textures, which the game's
        // texture loads unpack, and their mostly empty alpha packs to a small part.
        narc.add(font.file);
        for (const auto& page : font.pages) narc.add(page, true);
    }
    return narc.build();
}

} // namespace Formats
