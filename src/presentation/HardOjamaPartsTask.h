#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// One of the eight fragments of a broken hard garbage blob: a strip of the blob's break
// picture thrown outwards, slowing by a twentieth each frame and fading from its ninth
// frame. Its death gives its place back to the player's fragment count.

namespace Nubi::P2P {

class NubiField2P;

class HardOjamaPartsTask : public TaskBase {
public:
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 49;
    static constexpr int kBreakCell = 176;

    // Fragment i (0 to 7) of a slot's blob at a cell position.
    HardOjamaPartsTask(NubiField2P* view, int slot, int index, float column, float row);
    ~HardOjamaPartsTask() override;

    void update() override;
    void step(float s);

    // The fragment's direction: a 16-bit angle from its index and a 16-bit random value.
    static uint16_t direction(int index, uint32_t random16);
    // One frame of fading at speed s, 16 alpha a frame; false when the sprite fell below 32
    // (the eye and the fragments then go).
    static bool fadeStep(Sprite& sprite, float s);

    Sprite* sprite = nullptr;
    uint8_t slot;
    float elapsed = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
};

} // namespace Nubi::P2P
