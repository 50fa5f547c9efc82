#pragma once

#include "presentation/EffectBlockPool.h"
#include "runtime/TaskBase.h"

#include <cstdint>

class ResTex;
class Sprite;

// A flying ribbon with a bright head: up to 11 points leave one frame after another on a
// parabola fitted to arrive at the end point after T frames, moving in depth between draw
// layers on the way. The attack trails and the all-clear bonus trail are made of it.

namespace Nubi::P2P {

class TailEffectDraw;

class TailEffectTask : public TaskBase {
public:
    // Effect tasks live in the effect block pool.
    static void* operator new(size_t size) noexcept { return EffectBlockPool::allocate(size); }
    static void operator delete(void* block) { EffectBlockPool::release(block); }

    static constexpr int kPoints = 11;

    struct Point {
        float x = 0.0f, y = 0.0f, z = 0.0f, t = 0.0f;
        uint8_t active = 0;
        uint16_t angle = 0;
    };

    // What a trail is started with.
    struct Launch {
        float startX = 0.0f, startY = 0.0f;
        float endX = 0.0f, endY = 0.0f;
        int countMinusOne = 0;
        int frames = 0;
        float scale = 1.0f;
        int channel = 0;
        uint8_t view = 0;
        uint16_t angle = 0;
        int headLayer = 40;
        int endDepthLayer = 60;
        int midDepthLayer = 20;
        bool largePiece = false;
        bool ribbon = true;
    };

    TailEffectTask(TaskBase* parent, int trailKind);

    // Lay the flight out and make the head sprite (and the ribbon when asked for).
    virtual void start(const Launch& launch);
    // Advance every point by the speed factor; true when all have arrived.
    virtual bool step();

    // The 15-bit colour of a channel 0 to 7 (channels outside give channel 0's).
    static uint16_t channelColor(int channel);
    // The launch velocity for a 16-bit angle: (10 cos, 10 sin), the vertical part mirrored
    // when the end lies lower on the screen than the start.
    static void launchVelocity(uint16_t angle, float startY, float endY, float* vx, float* vy);

    Point points[kPoints];
    float startX = 0.0f, startY = 0.0f, endX = 0.0f, endY = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
    float accelerationX = 0.0f, accelerationY = 0.0f;
    float baseDepth = 0.0f, endDepth = 0.0f, depthVelocity = 0.0f, depthAcceleration = 0.0f;
    uint8_t count = 1;
    uint8_t frames = 0;
    uint8_t activeCount = 0;
    Sprite* head = nullptr;
    float scale = 1.0f;
    int trailKind;
    uint16_t headAngle = 0;
    TailEffectDraw* ribbon = nullptr;

protected:
    // The texture of the head and ribbon: effect texture 6, 7 for trail kind 2.
    ResTex* trailTexture() const;
};

} // namespace Nubi::P2P
