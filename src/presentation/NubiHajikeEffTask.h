#pragma once

#include "presentation/PieceCellTable.h"
#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// One fragment of a pop burst: a piece of the burst blob's sprite that waits for its delay,
// flies apart to one side, falls under gravity, passes from behind the field's pieces to in
// front of them and shrinks. It tells the dispatcher when it dies, which keeps the count of a
// player's living fragments.

namespace Nubi::P2P {

class NubiField2P;

class NubiHajikeEffTask : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 50;
    static constexpr float kLifeFrames = 20.0f;

    // A fragment under a field view for a slot at a cell position, drawn from a cell of the
    // piece texture, leaving after a delay to side 0 (left) or 1 (right).
    NubiHajikeEffTask(NubiField2P* view, int slot, float x, float y, const SpriteCell& cell, float delay, int side);
    // Gives the fragment back to the dispatcher's count.
    ~NubiHajikeEffTask() override;

    void update() override;

    int state = 0;
    float time;  // the delay, then the elapsed frames
    uint8_t slot;
    Sprite* sprite = nullptr;
    float velocityX = 0.0f, velocityY = 0.0f;
    float gravity = 0.0f;
    float scaleFactorX = 0.5f, scaleFactorY = 0.5f;
    float fieldScaleX, fieldScaleY;
    float depthStep = 0.0f;
};

} // namespace Nubi::P2P
