#pragma once

#include "presentation/NubiField2P.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;
namespace Nubi::Player { class IPlayer; }

// One of the three sparks that fly from a field to its Blaze gauge when the player offsets
// garbage: it bursts out in its own quarter for eight frames, slowing down, then curves onto
// the gauge segment of the gauge's level and lands there on the flight's last frame. It
// stands still while its player is not active.

namespace Nubi::P2P {

class BlazeGaugeAddEffTask : public TaskBase {
public:
    static constexpr int kBurstFrames = 8;
    static constexpr float kStartSpeed = 400.0f;

    // Spark `index` (0..2) under a player task from the view's top anchor to `target`,
    // landing after `frames` frames.
    BlazeGaugeAddEffTask(TaskBase* playerTask, NubiField2P* field, int index, int frames, Vec2f target);

    void update() override;
    Vec2f position() const;

    // The view, held weakly: the spark lives under the player and may outlast it.
    TaskHandle field;
    int phase = 0;
    int framesLeft = kBurstFrames;
    int secondLength;
    Sprite* sprite = nullptr;
    Vec2f at;
    Vec2f target;
    float speed = kStartSpeed;
    Vec2f velocity;
    Vec2f acceleration;
    float speedStep = -350.0f / kBurstFrames;
    uint16_t angle = 0;
};

} // namespace Nubi::P2P
