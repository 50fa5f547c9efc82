#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// A burst of sprites at the top of a field that an attack reached, each driven by one row of
// a table of keyframes (moving, turning, growing and fading in a straight line from its start
// to its end). When the burst first shows, it starts the colour splash of the attack.

namespace Nubi::P2P {

class NubiField2P;

class FireHitEffectBaseTask : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr uint8_t kLayer = 38;
    static constexpr int kMaxParticles = 5;

    // One particle: times in frames, offsets from the centre in pixels, angles in degrees.
    struct Particle {
        int duration;
        int delay;
        int texture;
        float u, v, width, height, pivotX, pivotY;
        float startX, startY, endX, endY;
        float startAngle, endAngle;
        float startScale, endScale;
        uint8_t startAlpha, endAlpha;
        int fadeStart;
    };

    // A burst under a field view in the colour of an attack (0 to 5).
    FireHitEffectBaseTask(NubiField2P* view, const Particle* table, int count, int colour);

    void update() override;

    // The splash variant of an attack colour: 2 green, 3 blue, 4 yellow, 5 purple, else red.
    static int splashVariant(int colour);

    const Particle* table;
    int particleCount;
    Sprite* sprites[kMaxParticles] = {};
    float elapsed = 0.0f;
    float extraScaleX, extraScaleY;
    float centreX, centreY;
    uint8_t splashStarted = 0;
    int colour;
    TaskBase* parentView;

protected:
    // Make the particles' sprites (the subclass's construction calls it).
    void buildSprites(NubiField2P* view);
};

} // namespace Nubi::P2P
