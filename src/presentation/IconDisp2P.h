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

    // `icons`: per player its background, picture and frame (null: nothing for it).
    IconDisp2P(TaskBase* manager, ResTex* const (*icons)[3], int players);
    // Show a player's icon (its background, picture and frame), or the new one in place of
    // the one shown. An icon without textures changes nothing.
    void show(int player, ResTex* const icon[3]);

    Sprite* sprite(int player, int part) const { return player >= 0 && player < 4 && part >= 0 && part < 3 ? sprites_[player][part] : nullptr; }

private:
    Sprite* sprites_[4][3] = {};
};

} // namespace Nubi::P2P
