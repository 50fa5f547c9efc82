#pragma once

#include "runtime/TaskBase.h"

class ResTex;
class Sprite;

// The player icons beside the score of each field in the 2-player layout: background,
// character picture and frame stacked, at the place of the player's display position.

namespace Nubi::P2P {

class IconDisp2P : public TaskBase {
public:
    static constexpr uint8_t kLayer = 55;

    // `icons`: per player its background, picture and frame. A player whose icon was not
    // loaded gets no sprites: a sprite without a texture would draw a plain white square.
    IconDisp2P(TaskBase* manager, ResTex* const (*icons)[3], int players);

    Sprite* sprite(int player, int part) const { return player >= 0 && player < 4 && part >= 0 && part < 3 ? sprites_[player][part] : nullptr; }

private:
    void show(int player, ResTex* const icon[3]);

    Sprite* sprites_[4][3] = {};
};

} // namespace Nubi::P2P
