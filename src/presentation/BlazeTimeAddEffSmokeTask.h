#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// One puff of the smoke around the Blaze time bonus (a task of group 6 under the match
// scene): it stands at the point as a cloud, after a short delay flies out along its diagonal, slowing down, shows two spark
// frames and eight smoke frames and fades out over its last eight frames.

namespace Nubi::P2P {

class BlazeTimeAddEffSmokeTask : public TaskBase {
public:
    static constexpr float kLife = 40.0f;

    // Puff `index` (0..3: the four diagonals) at (x, y) on a screen side.
    BlazeTimeAddEffSmokeTask(TaskBase* scene, uint8_t screenSide, int index, float x, float y, ResTex* texture);

    void update() override;
    // The effect-sheet cell of an elapsed time (42 and 43 sparks, 44..51 smoke).
    static int cellAt(float elapsed);

    float delay;
    float elapsed = 0.0f;
    Sprite* sprite = nullptr;
    float startX, startY;
    float velocityX = 0.0f, velocityY = 0.0f;
    float alpha = 255.0f;
};

} // namespace Nubi::P2P
