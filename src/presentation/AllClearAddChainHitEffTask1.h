#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// The flash where the bonus trail arrives: it stretches out sideways (up to four times its
// width) while it flattens, and goes when it is a fifth of its height.

namespace Nubi::P2P {

// A sprite of one cell (u, v, w, h) of an effect texture, pivot at the cell's centre, on a
// view byte and layer at (x, y); null when it cannot be made.
Sprite* makeEffectCellSprite(TaskBase* owner, ResTex* texture, float u, float v, float w, float h, uint8_t view,
                             uint8_t layer, float x, float y);

class AllClearAddChainHitEffTask1 : public TaskBase {
public:
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 19;

    AllClearAddChainHitEffTask1(TaskBase* owner, ResTex* texture, float x, float y, uint8_t view);

    void update() override;
    void step(float s);

    Sprite* sprite = nullptr;
    float timer = 0.0f;
};

} // namespace Nubi::P2P
