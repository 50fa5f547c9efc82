/*
 * Spawns short-lived stamp sprites along a field's bottom edge and animates each as its own task.
 * stampField places them, and the constructor gives each its random speed and its sprite. From
 * then on update passes the speed factor to step, which waits, slides, runs the cells, fades and
 * kills the task.
 */
#include "presentation/OjamaStampEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/AllClearAddChainHitEffTask1.h"
#include "presentation/Effect2P.h"
#include "presentation/NubiField2P.h"
#include "runtime/MathUtil.h"
#include "runtime/Random.h"

namespace Nubi::P2P {

namespace {

// The stamp cells lie in a row of texture 1: cell n at (128 n, 640), 128 texels square.
constexpr int kCells = 8;
constexpr float kCellSize = 128.0f;
constexpr float kCellRow = 640.0f;

void showCell(Sprite& sprite, int n)
{
    if (n < 0) n = 0;
    if (n >= kCells) n = kCells - 1;
    sprite.u = static_cast<float>(n) * kCellSize;
    sprite.updateQuad();
}

} // namespace

void OjamaStampEffTask::stampField(NubiField2P* view, ResTex* texture)
{
    const Vec2f origin = view->getOrigin();
    const Vec2f scale = view->scale;
    const float middle = origin.x + scale.x * view->size.x / 2.0f;
    const float bottom = origin.y + scale.y * view->size.y;
    for (int side = -1; side <= 1; side += 2) {
        for (int offset = 0; offset <= 12; offset += 4) {
            const float x = middle + (static_cast<float>(offset) + view->cellSize.x / 2.0f) * scale.x * static_cast<float>(side);
            const float y = bottom + static_cast<float>(2 - static_cast<int>(randNext(5))) * scale.y;
            // The pointer is not kept, as each task ends itself in step. Since operator new is
            // noexcept, a null block skips the constructor.
            new OjamaStampEffTask(view, texture, x, y, side);
        }
    }
}

OjamaStampEffTask::OjamaStampEffTask(NubiField2P* view, ResTex* texture, float x, float y, int side)
    : TaskBase(6, view), baseX(x)
{
    const float extra = view->getExtraScale().x;
    // Draws of 0 to 15 give 1.12 to 4.87 before the extra scale; side sets the direction.
    speed = static_cast<float>(randNext(16) * 25 + 112) * extra * static_cast<float>(side) / 100.0f;
    sprite = makeEffectCellSprite(this, texture, 0.0f, kCellRow, kCellSize, kCellSize, view->getScreenSide(), kLayer, x, y);
    if (!sprite) return;
    sprite->blendMode = 2;
    sprite->scale = {view->getExtraScale().x, view->getExtraScale().y};
}

void OjamaStampEffTask::update() { step(Effect2P::speedFactor()); }

void OjamaStampEffTask::step(float s)
{
    if (state == State::Waiting) {
        time -= s;
        if (time > 0.0f) return;
        state = State::Sliding;
        // The step that ends the delay falls through, so the slide starts at time 0, exactly on
        // baseX.
        time = 0.0f;
    }
    if (!sprite) {
        TaskBase::kill(this);
        return;
    }
    sprite->position.x = baseX + mathGeometricSum(time, speed, 0.94f);
    time += s;
    if (time <= kSlideFrames) return;
    fadeTimer += s;
    if (fadeTimer >= kLife) {
        TaskBase::kill(this);
        return;
    }
    // fadeTimer is below 32 here, so each cell lasts four frames: 13 gives cell 3.
    showCell(*sprite, static_cast<int>(fadeTimer / 4.0f));
    if (fadeTimer > kFadeFrom) {
        alpha -= 255.0f * 0.125f * s;
        // Converting a negative float to uint8_t is undefined, hence the floor.
        if (alpha < 0.0f) alpha = 0.0f;
        sprite->alpha = static_cast<uint8_t>(alpha);
    }
}

} // namespace Nubi::P2P
