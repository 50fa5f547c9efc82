#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;

// A streak beside garbage that falls hard into a field: it runs through the streak cells for
// twelve frames while it drifts sideways (away from the blob, slowing by a tenth each frame)
// and fades out over the next four.

namespace Nubi::P2P {

class NubiField2P;
class OjamaFallEffDraw;

class OjamaFallEffTask : public TaskBase {
public:
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    // A streak under a field view at a cell position (column, row). The x offset is in cells
    // from the column: a positive one is the blob's right-hand side and drifts right, any
    // other drifts left.
    OjamaFallEffTask(NubiField2P* view, ResTex* texture, float column, float row, float xOffset);

    void update() override;
    // One frame at a speed factor.
    void step(float s);

    OjamaFallEffDraw* drawObj = nullptr;
    float startX = 0.0f, startY = 0.0f;
    float timer = 0.0f;
    float alpha = 1.0f;
    float elapsed = 0.0f;
    float speedX = 0.0f;
};

} // namespace Nubi::P2P
