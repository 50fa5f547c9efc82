#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;
class ResTex;

// The erase flash: a growing additive glow at the launch point of one colour of an attack.
// The larger the attack, the larger it grows and the later it starts to fade.

namespace Nubi::P2P {

class NubiField2P;

class NubiEraseEffTask : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 40;
    static constexpr int kMaxSize = 7;

    // A flash under a field view at a cell position, of a size (capped at 7).
    NubiEraseEffTask(NubiField2P* view, ResTex* texture, float x, float y, int size);

    void update() override;

    // The grow value the flash stops at, and the one its fade starts from.
    static float maxGrow(int size) { return static_cast<float>(size + 8) / 10.0f; }

    Sprite* sprite = nullptr;
    float grow = 0.0f;
    float scaleFactor = 0.0f;
    float fieldScaleX, fieldScaleY;
    int size;
    float alpha = 255.0f;
};

} // namespace Nubi::P2P
