#pragma once

#include <cstdint>

#include "graphic/Flitmark/Cast.h"
#include "graphic/Flitmark/Handle.h"

// Small operations screens use on their layouts: find casts, reorder layers, move, scale and
// fade casts, ask for a cast's rectangle and hit-test points. Coordinates are the library's.

// The first cast of the layer with this name (empty if none).
Flitmark::CastHandle flitFindCast(const Flitmark::LayerHandle& layer, const char* name);
// A cast's colour word (red, green, blue, alpha in byte order from the lowest) as 0xRRGGBBAA,
// the text writers' and the screens' order, and back.
uint32_t flitCastColorToRgba(uint32_t castColor);
uint32_t flitCastColorFromRgba(uint32_t rgba);
// A whole-number user data entry of the cast; false, and nothing written, when it has none.
bool flitCastUserInt(const Flitmark::Cast& cast, const char* name, int* value);
// Move the layer to position `index` of its scene's draw order (the end for an index past
// the last layer); nothing for a layer outside any scene.
void flitSetLayerIndex(const Flitmark::LayerHandle& layer, uint32_t index);
// Position and scale (either may be null); a 3D cast keeps its z values.
void flitSetCastTransform(const Flitmark::CastHandle& cast, const float* position, const float* scale);
// The cast's local x and y (a 3D cast keeps its z); nothing for an empty handle.
void flitSetCastPosition(const Flitmark::CastHandle& cast, float x, float y);
// Give the cast and its whole subtree this alpha, unless the cast has it already.
void flitSetCastAlpha(const Flitmark::CastHandle& cast, uint8_t alpha);
// The alpha of each cast of a run and of its subtree.
void flitSetCastAlphaChildren(Flitmark::CastIterator begin, const Flitmark::CastIterator& end, uint8_t alpha);
// The top-left corner (y up) and size of an image cast; false, and nothing written, for
// other kinds.
bool flitGetCastBounds(const Flitmark::CastHandle& cast, float* topLeft, float* size);
// 1 when the point lies in the shown image cast's world rectangle (edges included), else 0.
int flitHitTestCast(const Flitmark::CastHandle& cast, const float* point);
// 1 when the point lies in the rectangle of the cell's size at the cell's top-left corner.
int flitHitTestCastImage(const Flitmark::CastHandle& cast, const float* point);
