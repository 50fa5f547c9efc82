/*
 * Flies a sprite along a constant-acceleration curve whose coefficients are solved once in the
 * constructor. Two clocks are involved: elapsed follows the effect speed and places the sprite,
 * while the receiving player's frame counter normally decides when the task ends.
 */
#include "presentation/BlazeTimeAddEffTask.h"

#include "graphic/Sprite.h"
#include "presentation/BlazeMode2P.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"
#include "rules/PlayerInterface.h"

#include <algorithm>
#include <cmath>

namespace Nubi::P2P {

// Both views must be non-null, as they are read without a test. A length of 0 or less becomes 1 in
// frames, which keeps the divisions by n defined, while endFrame then equals startFrame.
BlazeTimeAddEffTask::BlazeTimeAddEffTask(TaskBase* playerTask, NubiField2P* from, NubiField2P* to, uint32_t startFrame,
                                         float length)
    : TaskBase(6, playerTask), frames(length > 0.0f ? length : 1.0f), start(from->topAnchor)
{
    receiver.set(to);
    endFrame = startFrame + static_cast<uint32_t>(std::max(length, 0.0f));
    const SpriteCell* digits = nubi2PScene ? nubi2PScene->getDigitCells() : digitCells2P();
    target = {to->nextPosition.x + digits[0].width, to->nextPosition.y + digits[0].height * 0.5f};
    const bool odd = (to->getPosition() & 1) != 0;
    // Odd positions leave to the right and even ones to the left, scaled with the sending field.
    velocity = {(odd ? 3.0f : -3.0f) * from->scale.x, -3.0f * from->scale.y};
    const float n = frames;
    // This solves target = start + v * n + a * n * n / 2 for a. With start 0, target 100, v = 3
    // and n = 20, a is 40 * 2 / 400 = 0.2, and 60 + 40 lands on 100.
    acceleration = {(target.x - start.x - velocity.x * n) * 2.0f / (n * n),
                    (target.y - start.y - velocity.y * n) * 2.0f / (n * n)};
    sprite = new Sprite(this, effect2P ? effect2P->getEffectTexture(1) : nullptr);
    if (!sprite) return;
    sprite->mode = from->getScreenSide();
    sprite->layer = BlazeMode2P::kSparkLayer;
    sprite->u = 512.0f;
    sprite->v = 768.0f;
    sprite->width = 96.0f;
    sprite->height = 96.0f;
    sprite->updateQuad();
    sprite->pivot = {48.0f, 48.0f};
    sprite->scale = {from->scale.x, from->scale.y};
    sprite->blendMode = 2;
    sprite->position = {start.x, start.y};
}

Vec2f BlazeTimeAddEffTask::position() const
{
    return {start.x + velocity.x * elapsed + acceleration.x * elapsed * elapsed * 0.5f,
            start.y + velocity.y * elapsed + acceleration.y * elapsed * elapsed * 0.5f};
}

void BlazeTimeAddEffTask::update()
{
    elapsed += Effect2P::speedFactor();
    const Vec2f p = position();
    if (sprite) sprite->position = {p.x, p.y};
    // The cast relies on the constructor storing only a NubiField2P in this handle. Without a view
    // or player the spark ends at once.
    auto* view = static_cast<NubiField2P*>(receiver.get());
    Player::IPlayer* player = view ? view->getPlayer() : nullptr;
    // A receiver that stopped counting frames still lets the spark go once it has long landed.
    if (!player || player->getFrame() >= endFrame || elapsed > 2.0f * frames + 60.0f) TaskBase::kill(this);
}

} // namespace Nubi::P2P
