#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// A pop fragment of the animated-figure skin: instead of a piece of the blob, a small figure
// of six frames jumps out, bounces lower each time it meets the field's floor, blinks and
// shrinks before it goes. It tells the dispatcher when it dies, like the plain fragment.

namespace Nubi::P2P {

class NubiField2P;

class NubiDashHajikeEffTask : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 50;
    static constexpr int kFirstCell = 5;
    static constexpr int kFrames = 6;
    static constexpr float kLifeFrames = 54.0f;
    static constexpr float kBlinkFrom = 46.0f;

    NubiDashHajikeEffTask(NubiField2P* view, int slot, float x, float y, float delay, int side);
    ~NubiDashHajikeEffTask() override;

    void update() override;

    int state = 0;
    float time;  // the delay, then the elapsed frames
    float animationTimer = 0.0f;
    uint8_t slot;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f, velocityY = 0.0f;
    float gravity = 0.0f;
    float floorY = 0.0f;
    float bounceSpeed = 0.0f;
    float scaleFactorX = 0.5f, scaleFactorY = 0.5f;
    float fieldScaleX, fieldScaleY;
    NubiField2P* view;

private:
    void setFrameCell();
};

} // namespace Nubi::P2P
