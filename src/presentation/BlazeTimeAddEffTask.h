#pragma once

#include "presentation/NubiField2P.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// The spark of Blaze time that flies from the field of the player who offset garbage to the
// timer of the player it came from: it leaves upward and outward and arrives at the timer
// when the time does, ending once the receiving player's frame counter reaches the end.

namespace Nubi::P2P {

class BlazeTimeAddEffTask : public TaskBase {
public:
    // A spark under the receiving player's task, from the sending view's top anchor to the
    // receiving view's timer, `frames` long from the sending player's frame `startFrame`.
    BlazeTimeAddEffTask(TaskBase* receivingPlayerTask, NubiField2P* from, NubiField2P* to, uint32_t startFrame,
                        float frames);

    void update() override;
    Vec2f position() const;

    // The receiving view, held weakly: the spark lives under the player.
    TaskHandle receiver;
    uint32_t endFrame;
    float frames;
    Sprite* sprite = nullptr;
    Vec2f start;
    Vec2f target;
    Vec2f velocity;
    Vec2f acceleration;
    float elapsed = 0.0f;
};

} // namespace Nubi::P2P
