/*
 * Splits a press into trigger, hold and release frames; the release relies on the button stored by
 * the frame before it and makes no new hit test.
 */
#include "menu/PopupPointerPress.h"

#include "runtime/Input.h"

int32_t PopupPointerPress::step(uint32_t trigger, uint32_t held, uint32_t prevHeld, float x, float y, HitTest hit,
                                const void* popup, int32_t& cursor)
{
    const uint32_t bit = ::Input::kButtonPointer;
    if (trigger & bit) {
        lastHit = hit(popup, x, y);
        downOn = current = lastHit;
        if (lastHit >= 0) cursor = lastHit;
        return -1;
    }
    if (held & bit) {
        lastHit = hit(popup, x, y);
        current = lastHit;
        if (lastHit >= 0) cursor = lastHit;
        // Once cleared, this stays -1 until the next trigger, so sliding off button 2 and back
        // does not press it.
        if (lastHit != downOn) downOn = -1;
        return -1;
    }
    if (prevHeld & bit) {
        const int32_t pressed = downOn >= 0 && downOn == current ? downOn : -1;
        downOn = current = -1;
        return pressed;
    }
    return -1;
}
