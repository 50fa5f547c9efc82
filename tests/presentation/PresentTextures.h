#pragma once

// Small texture and archive fixtures of the presentation tests, made by the project's writers.

#include "formats/DdsWriter.h"
#include "formats/NarcWriter.h"

#include <cstdint>
#include <vector>

// An RGBA8 DDS image of one colour (alpha 255, or the alpha given).
inline std::vector<uint8_t> presentSolidDds(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b,
                                            uint8_t a = 255)
{
    Formats::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    Formats::DdsImage dds;
    dds.format = 28;
    dds.width = width;
    dds.height = height;
    dds.surfaces = {image};
    return Formats::ddsWrite(dds);
}

// An archive of the members given, in order.
inline std::vector<uint8_t> presentArchiveOf(const std::vector<std::vector<uint8_t>>& members)
{
    Formats::NarcWriter narc;
    for (const auto& m : members) narc.add(m);
    return narc.build();
}
