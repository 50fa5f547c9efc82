#pragma once

#include <cstdint>

// The menus' view of the per-player input records and the pointer: every menu test of a
// button or the pointer goes through one of these, so a screen can be handed another view.
class CommonInput {
public:
    virtual ~CommonInput() = default;

    // Clear every player's record / one player's record.
    virtual void clearAll();
    virtual void clear(int player);
    // Whether any bit of the mask is held / newly pressed / pulsed by the auto-repeat.
    virtual bool isHeld(int player, uint32_t mask);
    virtual bool isTriggered(int player, uint32_t mask);
    virtual bool isRepeated(int player, uint32_t mask);
    // The pointer position in screen pixels, truncated; clamped to the 16-bit range so
    // that a wild device value can neither overflow nor wrap round when narrowed.
    virtual int32_t getPointerX();
    virtual int32_t getPointerY();
    virtual void getPointer(float out[2]);
    virtual uint32_t getHeld(int player);
    virtual uint32_t getTriggered(int player);
    virtual uint32_t getRepeated(int player);
};

// A pointer coordinate as a whole pixel inside -32768..32767 (NaN gives 0).
int32_t commonInputClampCoordinate(float value);
