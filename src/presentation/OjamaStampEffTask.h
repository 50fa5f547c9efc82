#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// One of the eight stamps that garbage leaves along the bottom of a field: after two frames
// it slides outwards from the middle (slowing by six hundredths a frame), runs through the
// eight stamp cells from its eighth frame and fades out over the last eight of them.

namespace Nubi::P2P {

class NubiField2P;

class OjamaStampEffTask : public TaskBase {
public:
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 50;
    static constexpr float kDelay = 2.0f;
    static constexpr float kSlideFrames = 8.0f;  // frames of slide before the cells run
    static constexpr float kFadeFrom = 24.0f;   // of the fade timer
    static constexpr float kLife = 32.0f;       // of the fade timer

    // The eight stamps of a field view: four on each side of its middle, 4 pixels apart
    // (field scale), on its bottom edge give or take two pixels.
    static void stampField(NubiField2P* view, ResTex* texture);

    // A stamp under a field view at (x, y), sliding to the side `side` (-1 left, +1 right).
    OjamaStampEffTask(NubiField2P* view, ResTex* texture, float x, float y, int side);

    void update() override;
    void step(float s);

    enum class State : int32_t { Waiting = 0, Sliding = 1 };
    State state = State::Waiting;
    float time = kDelay;  // the delay, then the elapsed frames
    Sprite* sprite = nullptr;
    float baseX = 0.0f;
    float speed = 0.0f;
    float fadeTimer = 0.0f;
    float alpha = 255.0f;
};

} // namespace Nubi::P2P
