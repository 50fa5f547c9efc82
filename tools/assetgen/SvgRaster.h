#pragma once

#include "formats/DdsWriter.h"

#include <string>

// Renders an SVG drawing through librsvg at its own size (its width and height in pixels)
// into RGBA8 pixels.
namespace SvgRaster {

// False with librsvg's reason (which names the line of a malformed file) on failure.
bool render(const std::string& svgText, Formats::RgbaImage& image, std::string* error);

} // namespace SvgRaster
