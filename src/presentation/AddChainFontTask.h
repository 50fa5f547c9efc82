#pragma once

#include "presentation/ChainFontTask.h"

// The added-chain font: after the pop-in it flies to the field's next-piece window in 16
// frames, arriving at rest, and stays there until its parent dies.

namespace Nubi::P2P {

class AddChainFontTask : public ChainFontTask {
public:
    static constexpr float kFlightFrames = 16.0f;

    AddChainFontTask(TaskBase* player, NubiField2P* view, float x, float y, int count);

    void setState(int index) override;

    TaskHandle view;
    float velocityX = 0.0f, velocityY = 0.0f;
    float decelerationX = 0.0f, decelerationY = 0.0f;
    float targetX = 0.0f, targetY = 0.0f;
    float remaining = 0.0f;
    uint8_t leftward = 0;

protected:
    void step() override;

private:
    void enterFly();
    void stepFly();
};

} // namespace Nubi::P2P
