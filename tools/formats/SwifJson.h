#pragma once

#include <string>

#include "SwifWriter.h"

// Layout descriptions in JSON, the readable source of every layout file the game ships.
//
// {
//   "frameRate": 60, "startScene": 0,
//   "camera": {"name": "main", "id": 0, "eye": [0, 0, 1000], "target": [0, 0, 0],
//              "fov": 8192, "near": 1, "far": 10000},
//   "textureLists": [{"name": "ui", "textures": [{"name": "panel", "width": 256,
//       "height": 128, "flags": 0, "cells": [[0, 0, 0.5, 0.5]]}]}],
//   "scenes": [{"name": "title", "id": 1, "hidden": false, "width": 1920, "height": 1080,
//       "cameras": [ ...cameras... ], "cameraIndex": 0,
//       "layers": [{"name": "menu", "id": 0, "3d": false, "hidden": false, "flags": 0,
//           "initialAnimation": 0,
//           "casts": [{"name": "root", "id": 1, "kind": "plain", "flags": 0,
//               "hidden": false, "color": [255, 255, 255, 255], "illumination": [0, 0, 0, 0],
//               "display": true, "position": [0, 0, 0], "rotation": [0, 0, 0],
//               "scale": [1, 1, 1], "fit": [0, 0], "userData": {"font_type": 3},
//               "children": [ ...casts... ]}],
//           "animations": [{"name": "in", "id": 1, "end": 30, "loop": false,
//               "bindings": [{"cast": "root", "tracks": [{"property": "positionY", "kind": "float",
//                   "interpolation": "linear", "repeat": false, "first": 0, "last": 30,
//                   "keys": [[0, 0.0], [30, 1.0]]}]}]}]}]}]
// }
//
// Cast kinds "plain", "image", "slice", "reference" carry their data in "image", "slice"
// and "reference" objects (field names as in SwifWriter.h; a reference names a layer of
// the same scene). A binding's "cast" is a cast id or a cast name of the layer. A track's
// "property" is an id or a name (swif::propertyId); without a "kind" it takes the kind of
// its property (swif::defaultTrackKind). Track kinds
// are "float", "int", "byte", "intLinear", "color", "unsigned", "double", "byteHeld" (or a
// number); interpolations "constant", "linear", "hermite", "perKey". A key is
// [frame, value] or {"frame", "value", "in", "out", "interpolation"}; colour values may be
// [r, g, b, a]. Channel tracks ("red", "green", "blue", "alpha", the vertex and
// illumination channels) of kind "float" take byte values 0-255 like every other colour in
// a description; the file stores them as fractions of 255, which is what the player reads.
// Unknown members are errors, so a typo cannot silently drop a field.

namespace swif {

// Parse a description; on failure returns false and sets `error` to a message that names
// the member at fault.
bool layoutFromJson(const std::string& text, Layout& layout, std::string& error);

} // namespace swif
