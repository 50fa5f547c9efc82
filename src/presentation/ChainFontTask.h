#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

// A chain font: the chain count of a link popping in over the erased group with a bounce,
// then rising and fading away. Its subclasses shrink away instead (the field's font) or fly
// to the next-piece window and stay (the added-chain font). A font whose count is one of
// the three big-chain tuning values also starts the big-chain burst.

namespace Nubi::P2P {

class ChainFontDraw;
class NubiField2P;

class ChainFontTask : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    // The states: 0 appear, 1 rise (fly for the added-chain font), 2 shrink or hold.
    enum State : int { kAppear = 0, kRise = 1, kThird = 2 };
    static constexpr float kAppearFrames = 36.0f;
    static constexpr float kBounceStart = 24.0f;

    // A font under a player task for a field view at a position relative to the view's
    // origin (field pixels), with its draw object of a draw style and count.
    ChainFontTask(TaskBase* player, NubiField2P* view, float x, float y, int drawStyle, int count);

    // Step the current state, then hand position, scale and alpha to the draw object.
    void update() override;

    // Install and enter a state.
    virtual void setState(int index);
    // Start the big-chain burst (a child of the font's parent) when the count equals one of
    // the tuning values.
    void checkBigChain(TaskBase* parent, NubiField2P* view);

    // A position of a cell, clamped to stay 24 pixels inside the field's left edge and 20
    // inside its right edge.
    static void positionOf(const NubiField2P& view, float column, float row, float* x, float* y);
    // The big-chain variant (0 to 2) of a count, or -1.
    static int bigChainVariant(int count);

    float scaleX = 0.0f, scaleY = 0.0f;
    float x, y;
    int stateIndex = kAppear;
    float elapsed = 0.0f;
    float riseSpeed = 0.0f;
    float bounce = kBounceStart;
    float bounceStart = kBounceStart;
    float alpha = 255.0f;
    float grow = 0.0f;
    ChainFontDraw* draw = nullptr;
    uint8_t count;
    uint8_t baseLayer = 0;
    uint8_t fullFrames = 0;

protected:
    virtual void step();
    virtual void enterRise();
    void stepAppear();
    void stepRise();
};

} // namespace Nubi::P2P
