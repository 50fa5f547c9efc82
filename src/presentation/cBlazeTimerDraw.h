#pragma once

#include "graphic/DrawList.h"
#include "presentation/NubiField2P.h"

#include <cstdint>

// The drawn Blaze timer of one field: the seconds of Blaze time left as two digits. It rests
// beside the next-piece window and, when the field turns into the Blaze state, hops and
// flies into the top of the field, growing to the field's cell size; when the state ends it
// flies home again. The timer task steps it once a frame. It is not drawn while the field
// shows the time itself (its timed state) nor while the player's gauge is hidden.

namespace Nubi::P2P {

class cBlazeTimerDraw : public DrawList::Obj {
public:
    static constexpr float kHomeLayer = 88.0f;
    static constexpr float kFieldLayer = 78.0f;
    static constexpr float kHopHeight = 24.0f;

    // The timer of a field view (a work item of `owner`), at home beside its next-piece window.
    cBlazeTimerDraw(TaskBase* owner, NubiField2P* field);

    // Start the flight into the field (or home when it is in the field), `frames` long
    // (0 or less counts as 1).
    void moveTimer(float frames);
    // One frame of `dt` of a flight.
    void step(float dt);
    // Back home at once, without a hop.
    void resetHome();
    void draw() override;

    NubiField2P* field;
    Vec2f home;
    Vec2f target;
    Vec2f position;
    float hop = 0.0f;
    Vec2f velocity;
    Vec2f acceleration;
    float hopVelocity = 0.0f;
    float hopAcceleration = 0.0f;
    Vec2f scale{1.0f, 1.0f};
    Vec2f targetScale{1.0f, 1.0f};
    Vec2f scaleStep;
    int moving = 0;
    float timeLeft = 0.0f;
    int inField = 0;
    float layerValue = kHomeLayer;
    float layerStep = 0.0f;
};

} // namespace Nubi::P2P
