#include "presentation/AddChainFontTask.h"

#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"

namespace Nubi::P2P {

AddChainFontTask::AddChainFontTask(TaskBase* player, NubiField2P* fieldView, float fontX, float fontY, int number)
    : ChainFontTask(player, fieldView, fontX, fontY, 0, number)
{
    view.set(fieldView);
}

void AddChainFontTask::setState(int index)
{
    stateIndex = index;
    if (index == kRise) enterFly();
}

void AddChainFontTask::step()
{
    switch (stateIndex) {
    case kAppear: stepAppear(); break;
    case kRise: stepFly(); break;
    default: break;  // holds where it arrived
    }
}

void AddChainFontTask::enterFly()
{
    auto* fieldView = static_cast<NubiField2P*>(view.get());
    if (!fieldView) {
        // The field view is gone: there is nowhere to fly, the font stays where it is.
        stateIndex = kThird;
        return;
    }
    leftward = static_cast<uint8_t>(fieldView->getPosition() & 1);
    targetX = fieldView->nextPosition.x - fieldView->getOrigin().x + 12.0f;
    targetY = fieldView->nextPosition.y - fieldView->getOrigin().y + (leftward ? 12.0f : -12.0f);
    auto launch = [](float distance, float* velocity, float* deceleration) {
        if (distance == 0.0f) {
            *velocity = *deceleration = 0.0f;
            return;
        }
        *velocity = 2.0f * distance / kFlightFrames;
        *deceleration = -*velocity / kFlightFrames;
    };
    launch(targetX - x, &velocityX, &decelerationX);
    launch(targetY - y, &velocityY, &decelerationY);
    remaining = kFlightFrames;
}

void AddChainFontTask::stepFly()
{
    const float s = Effect2P::speedFactor();
    x += velocityX * s;
    y += velocityY * s;
    velocityX += decelerationX * s;
    velocityY += decelerationY * s;
    remaining -= s;
    const bool passed = leftward ? x <= targetX : x >= targetX;
    if (passed || remaining <= 0.0f) {
        x = targetX;
        y = targetY;
        stateIndex = kThird;
    }
}

} // namespace Nubi::P2P
