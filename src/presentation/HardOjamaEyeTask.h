#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// The eye of a broken hard garbage blob: after four frames it floats upwards, swaying a
// cell's width from side to side every 32 frames, and fades out from its 30th frame.

namespace Nubi::P2P {

class NubiField2P;

class HardOjamaEyeTask : public TaskBase {
public:
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 50;
    static constexpr int kEyeCell = 177;

    // The eye under a field view at a cell position.
    HardOjamaEyeTask(NubiField2P* view, float column, float row);

    void update() override;
    void step(float s);

    Sprite* sprite = nullptr;
    float time = 4.0f;  // the delay, then the elapsed frames
    int state = 0;
    float riseSpeed = 0.0f;
    float baseX = 0.0f;
    float swayAmplitude = 0.0f;
    uint16_t swayPhase = 0;
};

} // namespace Nubi::P2P
