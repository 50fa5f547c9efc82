#pragma once

#include "AssetBuilder.h"

#include <string>
#include <vector>

// One labelled sheet of every texture the build made, for review: each picture scaled to
// fit a tile of the grid on a checked ground (so transparency shows), with its source name
// and size under it.
namespace ContactSheet {

// The side of a tile: a picture is drawn at most this wide and tall.
constexpr uint32_t kTile = 256;
// The tallest the sheet is drawn: the drawing library makes nothing over 32767 texels, and
// common image tools refuse to open images over 16000 texels tall.
constexpr int kMaxHeight = 16000;

// A picture reduced to fit a tile (each texel the mean of the texels it covers); one that
// fits already comes back as it is.
Formats::RgbaImage thumbnail(const Formats::RgbaImage& image);

// Write the sheet as a PNG, as many columns as keep it within kMaxHeight; false with a reason
// on failure.
bool write(const std::vector<AssetBuilder::Texture>& textures, const std::string& path, std::string* error);

} // namespace ContactSheet
