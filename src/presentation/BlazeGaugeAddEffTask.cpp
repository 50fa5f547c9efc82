/*
 * Flies one glowing sprite from a field's top anchor to a given point in two phases: a straight,
 * slowing burst, then a constantly accelerated curve. Only updates with an active player count as
 * frames, so a halt delays the landing instead of shortening the flight. The task ends itself on
 * the update after landing, or as soon as its view is gone.
 */
#include "presentation/BlazeGaugeAddEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/PieceDraw.h"
#include "match/Player.h"
#include "runtime/Random.h"

#include <algorithm>

namespace Nubi::P2P {

BlazeGaugeAddEffTask::BlazeGaugeAddEffTask(TaskBase* playerTask, NubiField2P* view, int index, int frames, Vec2f to)
    : TaskBase(6, playerTask), secondLength(frames - kBurstFrames), at(view->topAnchor), target(to)
{
    field.set(view);
    // Each spark leaves in its own quarter, turned by the generator's fresh state.
    randNext(0);
    // A full turn is 0x10000, so each index adds a quarter. Index 2 starts from 0x8000 + 0x7800 =
    // 0xF800, and the 16-bit cast wraps larger sums round the circle.
    angle = static_cast<uint16_t>(((randState >> 20) | (static_cast<uint32_t>(index & 3) * 0x4000u)) + 0x7800u);
    BlazeMode2P* mode = blazeMode2P();
    sprite = new Sprite(this, mode ? mode->getSparkTexture() : nullptr);
    if (!sprite) return;
    sprite->mode = view->getScreenSide();
    sprite->layer = BlazeMode2P::kSparkLayer;
    sprite->width = 72.0f;
    sprite->height = 72.0f;
    sprite->updateQuad();
    sprite->pivot = {36.0f, 36.0f};
    sprite->scale = {view->scale.x, view->scale.y};
    sprite->blendMode = 2;
    sprite->position = {at.x, at.y};
}

Vec2f BlazeGaugeAddEffTask::position() const { return at; }

void BlazeGaugeAddEffTask::update()
{
    auto* view = static_cast<NubiField2P*>(field.get());
    if (!view) {
        TaskBase::kill(this);
        return;
    }
    // The sparks hold still while their player does not run or is halted.
    Player::NubiPlayerBase* player = view->getMatchPlayer();
    if (!player || !player->isActive()) return;
    float s, c;
    switch (phase) {
    case 0:
        sinCos4096(angle, &s, &c);
        at.x += speed * 3.0f / 100.0f * c;
        at.y += speed * 3.0f / 100.0f * s;
        // Eight steps of -43.75 bring the speed from 400 to 50, so the per-frame move shrinks from
        // 12 units to the 1.5 the curve starts with.
        speed += speedStep;
        if (--framesLeft > 0) break;
        {
            // The curve that ends on the target: a flight too short for a second phase
            // still takes one frame.
            const float n = static_cast<float>(std::max(secondLength, 1));
            velocity = {speed * 3.0f / 100.0f * c, speed * 3.0f / 100.0f * s};
            // Solves at + v*n + a*n*n/2 = target for a. The frame-by-frame sums in phase 1 only
            // approximate this, which is why its last frame sets the position to the target
            // outright.
            acceleration = {(target.x - at.x - velocity.x * n) * 2.0f / (n * n),
                            (target.y - at.y - velocity.y * n) * 2.0f / (n * n)};
            framesLeft = static_cast<int>(n);
            phase = 1;
        }
        break;
    case 1:
        at.x += velocity.x;
        at.y += velocity.y;
        velocity.x += acceleration.x;
        velocity.y += acceleration.y;
        if (--framesLeft <= 0) {
            at = target;
            phase = 2;
        }
        break;
    default:
        TaskBase::kill(this);
        return;
    }
    if (sprite) sprite->position = {at.x, at.y};
}

} // namespace Nubi::P2P
