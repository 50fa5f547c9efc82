#pragma once

// Told by the player-icon composer whenever it has loaded a part texture for a slot that has
// this listener; the listener shows the texture itself (for example in a cast of its layout).

#include <cstdint>

class ResTex;

class InternetMyIconListener {
public:
    virtual ~InternetMyIconListener() = default;
    // Part 0 background, 1 character picture, 2 frame. The composer keeps owning the texture
    // and deletes it when the part changes again or the icon task ends.
    virtual void onIconPartLoaded(int32_t slot, int32_t part, ResTex* texture) = 0;
};
