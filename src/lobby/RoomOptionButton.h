#pragma once

// One option of the room options popup: where its button goes and the value it holds, which
// wraps round inside minimum..maximum.

#include <cstdint>

struct RoomOptionButton {
    const char* positionName;  // cast of "window_popup_bg" that gives the button's place
    const char* castName;      // cast of the button layer moved there
    int32_t minimum;
    int32_t maximum;
    int32_t value;

    // One step left (-1) or right (+1), wrapping at both ends.
    void step(int32_t direction)
    {
        value += direction;
        if (value > maximum) value = minimum;
        if (value < minimum) value = maximum;
    }
};
