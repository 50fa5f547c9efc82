#pragma once

#include "AssetBuilder.h"

#include <string>
#include <vector>

// One labelled sheet of every texture the build made, for review: each picture scaled to
// fit a tile of the grid on a checked ground (so transparency shows), with its source name
// and size under it.
namespace ContactSheet {

// Write the sheet as a PNG; false with a reason on failure.
bool write(const std::vector<AssetBuilder::Texture>& textures, const std::string& path, std::string* error);

} // namespace ContactSheet
