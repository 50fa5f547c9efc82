/*
 * Computes the sprite's height afresh from the scene clock rather than adding up steps, so the bob
 * cannot drift away from baseY_.
 */
#include "presentation/WinFontTask.h"

#include "graphic/Sprite.h"
#include "match/InGameScene.h"
#include "presentation/Effect2P.h"
#include "presentation/PieceDraw.h"

namespace Nubi::P2P {

void WinFontTask::update()
{
    if (dismissed()) {
        TaskBase::kill(this);
        return;
    }
    if (!sprite_) return;
    const float elapsed = Main::inGameScene ? Main::inGameScene->elapsedFrames : 0.0f;
    // The 16-bit cast wraps the angle: at speed factor 1, frame 103 gives 65920, which becomes
    // 384.
    const auto angle = static_cast<uint16_t>(static_cast<int64_t>(static_cast<float>(static_cast<int64_t>(elapsed)) * 640.0f *
                                                                  Effect2P::speedFactor()));
    float sine = 0.0f, cosine = 0.0f;
    sinCos4096(angle, &sine, &cosine);
    sprite_->position.y = baseY_ + 4.0f * sine;
}

} // namespace Nubi::P2P
