#pragma once

#include "runtime/TaskBase.h"

class ResTex;
class Sprite;

// The small player icons of the 8-player layout: background, character picture and frame
// stacked below each field's name plate, at the place of the player's display position.

namespace Nubi::P8P {

class IconDisp8P : public TaskBase {
public:
    static constexpr uint8_t kLayer = 56;
    // The small icon set's pictures are 48 texels square, drawn at three quarters.
    static constexpr float kSize = 48.0f;
    static constexpr float kScale = 0.75f;

    // `icons`: per player its background, picture and frame (null: nothing for it).
    IconDisp8P(TaskBase* manager, ResTex* const (*icons)[3], int players);

    Sprite* sprite(int player, int part) const
    {
        return player >= 0 && player < 4 && part >= 0 && part < 3 ? sprites_[player][part] : nullptr;
    }
    // The centre of the icon of a display position (taken modulo 4).
    static void place(int displayPosition, float* x, float* y);

private:
    Sprite* sprites_[4][3] = {};
};

} // namespace Nubi::P8P
