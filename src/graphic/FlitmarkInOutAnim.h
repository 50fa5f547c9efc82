#pragma once

#include <cstdint>

#include "graphic/Flitmark/Handle.h"
#include "graphic/Flitmark/Layer.h"

// One layer driven through an opening ("in"), a looping ("loop") and a closing ("out")
// animation: screens open it, let the loop run for a number of updates (or until they close
// it) and close it; the layer hides itself when the out animation ends.
class FlitmarkInOutAnim {
public:
    // No layer: every operation does nothing.
    FlitmarkInOutAnim() = default;
    // Takes over the layer handle (the source is left empty). Null names stand for "in",
    // "loop" and "out". The layer starts hidden (its loop already playing when it has one).
    FlitmarkInOutAnim(Flitmark::LayerHandle& layer, const char* inName, const char* loopName, const char* outName);

    // Show the layer and play the in animation (the loop when there is none); `hold` updates
    // of the loop before closing, 0 to close right after opening, negative to loop until
    // closed.
    void play(int32_t hold);
    // Once a frame.
    void step();
    // Close: at once with `immediate` or without an out animation, else through it.
    void close(bool immediate);
    // Replace the animation of phase 0 (in), 1 (loop) or 2 (out) by the named one.
    void setPhaseAnimation(int phase, const char* name);

    const Flitmark::LayerHandle& layer() const { return layer_; }
    int32_t inId() const { return inId_; }
    int32_t loopId() const { return loopId_; }
    int32_t outId() const { return outId_; }
    int32_t holdCount() const { return hold_; }

private:
    // Play an animation unless it is the current one.
    void playUnlessCurrent(int32_t id);

    Flitmark::LayerHandle layer_;
    int32_t inId_ = -1;
    int32_t loopId_ = -1;
    int32_t outId_ = -1;
    int32_t hold_ = 0;
};
