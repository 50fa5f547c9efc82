#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;

// Small steps on the layers and casts of the my-data screens' layouts. A missing layer or
// cast makes each of them do nothing; an image selection on a cast that is not an image cast
// is skipped.

// Show or hide a layer of the player's scene by name.
void mydataShowLayer(FlitmarkScenePlayer* player, const char* layerName, bool visible);
void mydataShowLayer(const Flitmark::LayerHandle& layer, bool visible);
// Show or hide a cast of a layer.
void mydataShowCast(const Flitmark::LayerHandle& layer, const char* castName, bool visible);
// Let an image cast of a layer show an image of its list.
void mydataSelectImage(const Flitmark::LayerHandle& layer, const char* castName, int32_t image);
// Whether the layer's current animation is one of the names.
bool mydataCurrentIsAny(const Flitmark::LayerHandle& layer, const char* const* names, int count);
// After a highlight press: each named layer whose current animation is "on" or "in_on" is set
// to "on", any other to "off" (only where that changes the animation).
void mydataSettleHighlights(FlitmarkScenePlayer* player, const char* const* layerNames, int count);
