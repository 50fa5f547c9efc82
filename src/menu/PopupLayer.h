#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"

class FlitmarkScenePlayer;

namespace Flitmark {
class Layer;
}

// Small steps the popups and menu screens take on the layers and casts of their layouts.
// Every one does nothing with an empty handle or a null player.

// A layer's current play has finished: a one-shot at its end, a loop once it has wrapped,
// and a layer without any animation at once. Otherwise a looping or missing animation would
// hold whoever waits for it for ever.
bool menuLayerPlayDone(const Flitmark::Layer& layer);
// The named layer of the player's scene (empty when there is none).
Flitmark::LayerHandle popupFindLayer(const FlitmarkScenePlayer* player, const char* name);
// Whether the layer's current animation has this name.
bool popupIsCurrent(const Flitmark::LayerHandle& layer, const char* animation);
// Play a named animation (false when the layer lacks it; the layer keeps its own then).
bool popupPlay(const Flitmark::LayerHandle& layer, const char* animation);
// Play it unless it is already the layer's current animation.
void popupPlayUnlessCurrent(const Flitmark::LayerHandle& layer, const char* animation);
// Show image cell `cell` on an image cast; other casts and cells out of range are skipped.
void popupSetImageCell(const Flitmark::CastHandle& cast, int cell);
// A cast's world position (x, y) and world scale (x, y).
void popupCastWorldPosition(const Flitmark::CastHandle& cast, float out[2]);
void popupCastWorldScale(const Flitmark::CastHandle& cast, float out[2]);
// Advance the player's scene by no time, so that animation choices show as poses at once.
void popupApplyPose(FlitmarkScenePlayer* player);
// A closed popup's last step: its player takes one update (so the end pose is its last) and
// is hidden.
void popupStepAndHide(FlitmarkScenePlayer* player);
