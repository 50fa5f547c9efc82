#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// The flash where the bonus trail arrives: it stretches out sideways (up to four times its
// width) while it flattens, and goes when it is a fifth of its height.

namespace Nubi::P2P {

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
