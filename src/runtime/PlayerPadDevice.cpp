/*
 * Copies one player's button word, hat and stick from the platform library into the input
 * service's pad reading, leaving it untouched when the library refuses.
 */
#include "runtime/PlayerPadDevice.h"

#include "platform/vyn/Vyn.h"

#include <cstring>

bool PlayerPadDevice::read(Input::PadReading* out)
{
    if (!out)
        return false;
    uint32_t buttons = 0;
    uint32_t hat = 0xFFFF;
    int32_t x = kVynPadCentre;
    int32_t y = kVynPadCentre;
    if (!vynReadPlayerPad(player_, &buttons, &hat, &x, &y))
        return false;
    std::memset(out->buttons, 0, sizeof out->buttons);
    // Bit n becomes entry n: 0x5 sets entries 0 and 2.
    for (uint32_t n = 0; n < sizeof out->buttons && n < 32; ++n)
        out->buttons[n] = (buttons >> n) & 1u;
    out->hat = hat;
    out->x = x;
    out->y = y;
    return true;
}

float PlayerPadDevice::centre() { return static_cast<float>(kVynPadCentre); }
