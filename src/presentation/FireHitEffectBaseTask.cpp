/*
 * Plays a short keyframed burst of sprites over a field. The constructor copies the field's anchor
 * and extra scale, buildSprites makes one sprite per table row at zero size, and update
 * interpolates each row from one shared clock that runs at the effect speed. The first row to run
 * starts the splash, and the task ends itself when no row is waiting or running.
 */
#include "presentation/FireHitEffectBaseTask.h"

#include "graphic/Sprite.h"
#include "presentation/Effect2P.h"
#include "presentation/EffectAttack.h"
#include "presentation/NubiField2P.h"
#include "presentation/TailEffectTask.h"

namespace Nubi::P2P {

namespace {
// Degrees to the 16-bit angle, as the burst's keyframes have always turned.
constexpr float kDegreesTo16 = 182.0f;
} // namespace

// The view must not be null, as its anchor and scale are read here. The table is kept by pointer,
// so it has to outlive the task. A count outside 0 to 5 is clamped to fit the sprites array.
FireHitEffectBaseTask::FireHitEffectBaseTask(NubiField2P* view, const Particle* particles, int count, int attackColour)
    : TaskBase(6, view), table(particles), particleCount(count < 0 ? 0 : (count > kMaxParticles ? kMaxParticles : count)),
      extraScaleX(view->getExtraScale().x), extraScaleY(view->getExtraScale().y), centreX(view->topAnchor.x),
      centreY(view->topAnchor.y), colour(attackColour), parentView(view)
{
}

int FireHitEffectBaseTask::splashVariant(int attackColour)
{
    return attackColour >= 2 && attackColour <= 5 ? attackColour - 1 : 0;
}

void FireHitEffectBaseTask::buildSprites(NubiField2P* view)
{
    for (int i = 0; i < particleCount; ++i) {
        const Particle& p = table[i];
        Sprite* sprite = new Sprite(this, effect2P ? effect2P->getEffectTexture(p.texture) : nullptr);
        sprites[i] = sprite;
        if (!sprite) continue;
        sprite->mode = view->getScreenSide();
        sprite->layer = kLayer;
        sprite->position = {centreX + p.startX, centreY + p.startY};
        sprite->u = p.u;
        sprite->v = p.v;
        sprite->width = p.width;
        sprite->height = p.height;
        sprite->updateQuad();
        sprite->pivot = {p.pivotX, p.pivotY};
        sprite->blendMode = 2;
        // Going through int lets a negative angle wrap: -90 degrees gives -16380, which becomes
        // 49156.
        sprite->rotation = static_cast<uint16_t>(static_cast<int>(p.startAngle * kDegreesTo16));
        sprite->scale = {0.0f, 0.0f};
        sprite->alpha = 0;
        sprite->setColor555(TailEffectTask::channelColor(colour));
    }
}

void FireHitEffectBaseTask::update()
{
    elapsed += Effect2P::speedFactor();
    bool allFinished = true;
    for (int i = 0; i < particleCount; ++i) {
        Sprite* sprite = sprites[i];
        if (!sprite || sprite->isHidden()) continue;
        const Particle& p = table[i];
        if (elapsed < static_cast<float>(p.delay)) {
            allFinished = false;
            continue;
        }
        const float e = elapsed - static_cast<float>(p.delay);
        // A row of zero duration ends here, so the division by the duration below never sees zero.
        if (e >= static_cast<float>(p.duration)) {
            sprite->setVisible(false);
            continue;
        }
        allFinished = false;
        const float f = e / static_cast<float>(p.duration);
        sprite->position = {centreX + p.startX + (p.endX - p.startX) * f, centreY + p.startY + (p.endY - p.startY) * f};
        sprite->rotation = static_cast<uint16_t>(static_cast<int>((p.startAngle + (p.endAngle - p.startAngle) * f) * kDegreesTo16));
        const float scale = p.startScale + (p.endScale - p.startScale) * f;
        sprite->scale = {scale * extraScaleX, scale * extraScaleY};
        // A fade from 255 to 0 over frames 10 to 40 gives 127 at frame 25. The second test keeps
        // the divisor above zero.
        if (e >= static_cast<float>(p.fadeStart) && p.duration > p.fadeStart) {
            const float a = static_cast<float>(p.startAlpha) + static_cast<float>(p.endAlpha - p.startAlpha) *
                                                                  (e - static_cast<float>(p.fadeStart)) /
                                                                  static_cast<float>(p.duration - p.fadeStart);
            sprite->alpha = static_cast<uint8_t>(a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a));
        }
        // The flag is shared by all rows, so one burst makes one splash, at the current place of
        // the first row to run.
        if (!splashStarted) {
            splashStarted = 1;
            new EffectAttack(parentView, splashVariant(colour), sprite->position.x, sprite->position.y);
        }
    }
    // With no sprites at all, the burst ends at its first update.
    if (allFinished) TaskBase::kill(this);
}

} // namespace Nubi::P2P
