/*
 * Moves, animates and fades one smoke sprite. The constructor fixes a random delay and velocity;
 * after the delay, each update derives position and cell from elapsed time, while alpha is lowered
 * step by step.
 */
#include "presentation/BlazeTimeAddEffSmokeTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/PieceDraw.h"
#include "runtime/MathUtil.h"
#include "runtime/Random.h"

#include <algorithm>
#include <cmath>

namespace Nubi::P2P {

namespace {

struct EffectCell {
    float u, v, w, h, pivotX, pivotY;
};

// Cells 42 to 51 of the effect sheet.
EffectCell effectCell(int index)
{
    if (index <= 42) return {612, 772, 88, 88, 44, 44};
    if (index == 43) return {708, 772, 88, 88, 44, 44};
    // The smoke cells lie in one row 128 apart, so index 51 gives k = 7 and u = 896.
    const int k = std::min(index - 44, 7);
    return {static_cast<float>(k * 128), 640, 128, 128, 64, 64};
}

void setCell(Sprite& sprite, int index)
{
    const EffectCell c = effectCell(index);
    // Comparing u, v and width is enough, since no two different cells share all three; an
    // unchanged cell skips the quad rebuild.
    if (sprite.u == c.u && sprite.v == c.v && sprite.width == c.w) return;
    sprite.u = c.u;
    sprite.v = c.v;
    sprite.width = c.w;
    sprite.height = c.h;
    sprite.pivot = {c.pivotX, c.pivotY};
    sprite.updateQuad();
}

} // namespace

BlazeTimeAddEffSmokeTask::BlazeTimeAddEffSmokeTask(TaskBase* scene, uint8_t screenSide, int index, float x, float y,
                                                   ResTex* texture)
    : TaskBase(6, scene), startX(x), startY(y)
{
    delay = static_cast<float>(randNext(4));
    // The index selects a quarter turn of 0x4000 and 0x2000 moves it onto the diagonal, with a
    // small random spread. Index 1 starts from 0x6000.
    const uint16_t a = static_cast<uint16_t>((index & 3) * 0x4000 + 0x2000 + randNext(1024));
    const float c = static_cast<float>(randNext(10) + 30);
    float s, co;
    sinCos4096(a, &s, &co);
    velocityX = c * co / 10.0f;
    // The vertical divisor is twice the horizontal one, which flattens the burst: c = 30 allows at
    // most 3 across but 1.5 vertically.
    velocityY = c * s / 20.0f;
    sprite = new Sprite(this, texture);
    if (!sprite) return;
    sprite->mode = screenSide;
    sprite->layer = 40;
    sprite->position = {x, y};
    sprite->blendMode = 2;
    // A puff waiting for its delay already stands at the point as a small cloud.
    setCell(*sprite, 44);
}

int BlazeTimeAddEffSmokeTask::cellAt(float elapsed)
{
    // A cell lasts four time units: elapsed 0 gives 42, 4 gives 43, 8 gives 44, and from 36 on it
    // is 51.
    return std::clamp(static_cast<int>(std::trunc((elapsed - 8.0f) / 4.0f + 44.0f)), 42, 51);
}

void BlazeTimeAddEffSmokeTask::update()
{
    const float s = Effect2P::speedFactor();
    // The update that uses up the delay also returns, so movement starts on the following one.
    if (delay > 0.0f) {
        delay -= s;
        return;
    }
    elapsed += s;
    if (elapsed >= kLife) {
        TaskBase::kill(this);
        return;
    }
    // At speed factor 1 each step takes 31 off alpha, and the floor of 0 keeps the later cast to
    // uint8_t in range.
    if (elapsed > 32.0f) alpha = std::max(alpha - std::trunc(255.0f * 0.125f * s), 0.0f);
    if (!sprite) return;
    sprite->position = {startX + mathGeometricSum(elapsed, velocityX, 0.9f), startY + mathGeometricSum(elapsed, velocityY, 0.9f)};
    sprite->alpha = static_cast<uint8_t>(alpha);
    setCell(*sprite, cellAt(elapsed));
}

} // namespace Nubi::P2P
