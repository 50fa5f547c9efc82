#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// One of the twelve sparks where the bonus trail arrives: it flies out, slowing by a tenth
// each frame, and shrinks away.

namespace Nubi::P2P {

class AllClearAddChainHitEffTask2 : public TaskBase {
public:
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 18;

    // A spark at (x, y) leaving in a 16-bit direction at a speed, of a scale base (1 or 2).
    AllClearAddChainHitEffTask2(TaskBase* owner, ResTex* texture, float x, float y, uint8_t view, uint16_t angle,
                                float speed, float scaleBase);

    void update() override;
    void step(float s);

    Sprite* sprite = nullptr;
    float startX, startY;
    float velocityX = 0.0f, velocityY = 0.0f;
    float timer = 0.0f;
    float scaleBase;
};

} // namespace Nubi::P2P
