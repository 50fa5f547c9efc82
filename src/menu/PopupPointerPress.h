#pragma once

#include <cstdint>

// The pointer side of a popup's buttons: a press counts only when the pointer goes down and
// comes up over the same button. While it is held the cursor follows the button under it;
// leaving the button it went down on drops the press.
class PopupPointerPress {
public:
    // The hit test: the visible button under a screen point, or -1.
    using HitTest = int32_t (*)(const void* popup, float x, float y);

    // Forget any press (a popup opening or closing).
    void reset() { downOn = current = lastHit = -1; }
    // One frame of the pointer with its trigger and held words. `cursor` takes the button
    // under the pointer; returns the button pressed this frame, or -1.
    int32_t step(uint32_t trigger, uint32_t held, uint32_t prevHeld, float x, float y, HitTest hit,
                 const void* popup, int32_t& cursor);

    int32_t downOn = -1;   // the button the pointer went down on
    int32_t current = -1;  // the button under the held pointer
    int32_t lastHit = -1;
};
