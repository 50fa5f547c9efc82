/*
 * Flies a head sprite and a row of trailing points from a start to an end position. start() solves
 * the motion once, as velocity and acceleration per axis, and step() then evaluates it for each
 * point's own clock, so positions do not build up error. The points share one curve and differ
 * only in time. The ribbon object reads points and activeCount, while step() itself moves, turns
 * and finally hides the head.
 */
#include "presentation/TailEffectTask.h"

#include "graphic/DrawList.h"
#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/PieceDraw.h"
#include "presentation/TailEffectDraw.h"
#include "runtime/MathUtil.h"

#include <algorithm>

namespace Nubi::P2P {

namespace {

// Packs red into the low 5 bits, then green and blue. Components must be 0 to 31, as larger ones
// would spill into the next field.
constexpr uint16_t rgb555(int r, int g, int b) { return static_cast<uint16_t>(r | (g << 5) | (b << 10)); }

constexpr uint16_t kChannelColors[8] = {
    rgb555(16, 31, 31), rgb555(31, 13, 13), rgb555(13, 31, 13), rgb555(13, 26, 31),
    rgb555(31, 31, 13), rgb555(31, 13, 31), rgb555(31, 28, 24), rgb555(24, 31, 24),
};

// The clamp keeps an out-of-range layer from reading outside the depth table.
float layerDepth(int layer) { return drawListDepth[std::clamp(layer, 0, kDrawListLayers - 1)]; }

} // namespace

TailEffectTask::TailEffectTask(TaskBase* parent, int kind) : TaskBase(6, parent), trailKind(kind) {}

uint16_t TailEffectTask::channelColor(int channel)
{
    return kChannelColors[channel >= 0 && channel < 8 ? channel : 0];
}

void TailEffectTask::launchVelocity(uint16_t angle, float fromY, float toY, float* vx, float* vy)
{
    float s = 0.0f, c = 1.0f;
    sinCos4096(angle, &s, &c);
    *vx = 10.0f * c;
    *vy = 10.0f * s;
    if (toY > fromY) *vy = -*vy;
}

ResTex* TailEffectTask::trailTexture() const
{
    return effect2P ? effect2P->getEffectTexture(trailKind == 2 ? 7 : 6) : nullptr;
}

void TailEffectTask::start(const Launch& l)
{
    startX = l.startX;
    startY = l.startY;
    endX = l.endX;
    endY = l.endY;
    frames = static_cast<uint8_t>(std::clamp(l.frames, 0, 255));
    // The result lies in 1 to kPoints: a countMinusOne of 0 gives one point, 10 or more gives 11.
    count = static_cast<uint8_t>(std::clamp(l.countMinusOne, 0, kPoints - 1) + 1);
    scale = l.scale;
    baseDepth = layerDepth(l.headLayer);
    launchVelocity(l.angle, startY, endY, &velocityX, &velocityY);
    const float T = static_cast<float>(frames);
    // A flight of no frames arrives on its first step; nothing is fitted to it.
    if (frames > 0) {
        // Solves start + v*T + a*T*T/2 = end for a. From 0 to 100 with v 10 and T 20, a is -0.5,
        // and at t 20 the point is at 200 - 100 = 100.
        accelerationX = 2.0f * (endX - startX - velocityX * T) / (T * T);
        accelerationY = 2.0f * (endY - startY - velocityY * T) / (T * T);
    }
    // Depths are kept relative to the head layer's depth, as the points' z starts from 0.
    endDepth = layerDepth(l.endDepthLayer) - baseDepth;
    if (frames > 0) {
        const float half = T / 2.0f;
        // The depth curve peaks at half the flight and is back at 0 at T. For a difference of 10
        // and T 20 this gives velocity 2 and acceleration -0.2, so z is 10 at t 10.
        depthVelocity = 2.0f * (layerDepth(l.midDepthLayer) - baseDepth - endDepth) / half;
        depthAcceleration = -depthVelocity / half;
    }
    for (int i = 0; i < kPoints; ++i) {
        points[i] = Point{};
        points[i].x = startX;
        points[i].y = startY;
        // Staggers the points by one frame each: at speed factor 1, point 3 reaches t 0 on the
        // third step and moves on the fourth.
        points[i].t = -static_cast<float>(i);
    }
    if (l.ribbon) ribbon = new TailEffectDraw(this, l.channel, scale, trailKind, l.view, static_cast<uint8_t>(l.headLayer));
    head = new Sprite(this, trailTexture());
    if (!head) return;
    head->mode = l.view;
    head->layer = static_cast<uint8_t>(std::clamp(l.headLayer, 0, kDrawListLayers - 1));
    head->position = {startX, startY};
    head->u = head->v = 0.0f;
    head->width = head->height = 256.0f;
    head->updateQuad();
    // The pivot is the middle of the 256-unit sprite, so it turns and scales about its position.
    head->pivot = {128.0f, 128.0f};
    head->scale = {scale, scale};
    head->blendMode = 2;
    head->setColor555(channelColor(l.channel));
}

bool TailEffectTask::step()
{
    const float s = Effect2P::speedFactor();
    const float T = static_cast<float>(frames);
    bool allArrived = true;
    activeCount = 0;
    // The head's old position must be saved before the loop overwrites points[0]; the head's angle
    // is taken from the difference.
    const float headX = points[0].x, headY = points[0].y;
    for (int i = 0; i < count; ++i) {
        Point& p = points[i];
        p.t += s;
        if (p.t <= 0.0f) {
            p.active = 0;
            allArrived = false;
        } else if (p.t < T) {
            p.active = 1;
            p.x = startX + velocityX * p.t + accelerationX * p.t * p.t / 2.0f;
            p.y = startY + velocityY * p.t + accelerationY * p.t * p.t / 2.0f;
            p.z = depthVelocity * p.t + depthAcceleration * p.t * p.t / 2.0f;
            allArrived = false;
        } else {
            p.x = endX;
            p.y = endY;
            p.z = endDepth;
            // A point that lands exactly on T stays active for that step; one that passes T goes
            // inactive at once.
            p.active = p.t == T ? 1 : 0;
        }
        // The head is left out of the count, because the ribbon counts the points after it.
        if (i > 0 && p.active) ++activeCount;
    }
    if (head) {
        // With no frames the first step is already past T, so the extra test still moves the head
        // to the end before it is hidden.
        if (points[0].t <= T || frames == 0) {
            headAngle = mathAtan2Angle16(headY - points[0].y, headX - points[0].x);
            head->position = {points[0].x, points[0].y};
            head->z = points[0].z;
            head->rotation = headAngle;
        }
        if (points[0].t > T) head->setVisible(false);
    }
    return allArrived;
}

} // namespace Nubi::P2P
