#pragma once

// A font archive of one font with one glyph ('A') on one white 256x256 page: tests that need
// to tell which of two font archives a text was set in give the two different line heights.

#include <cstdint>
#include <vector>

#include "formats/DdsWriter.h"
#include "formats/FontWriter.h"

namespace support {

inline std::vector<uint8_t> fontArchiveWithLineHeight(uint16_t height)
{
    Formats::FontFile f;
    f.charHeight = height;
    f.glyphs = {{0, 10, 2, u'A', 0}};
    Formats::DdsImage image;
    image.format = 65;
    image.width = image.height = 256;
    image.surfaces.push_back(Formats::makeImage(256, 256, 0xFFFFFFFFu));
    Formats::FontArchiveEntry entry;
    entry.file = Formats::buildFontFile(f);
    entry.pages.push_back(Formats::ddsWrite(image));
    return Formats::buildFontArchive({entry});
}

} // namespace support
