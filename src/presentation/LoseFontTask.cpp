#include "presentation/LoseFontTask.h"

#include "graphic/Sprite.h"
#include "match/InGameScene.h"
#include "match/NubiManager.h"
#include "presentation/Effect2P.h"
#include "presentation/PieceDraw.h"

#include <cmath>

namespace Nubi::P2P {

void LoseFontTask::update()
{
    const float s = Effect2P::speedFactor();
    switch (state_) {
    case 0: {
        if (sprite_) {
            const float elapsed = Main::inGameScene ? Main::inGameScene->elapsedFrames : 0.0f;
            float sine = 0.0f, cosine = 0.0f;
            // 40 steps of the 4096-step table per frame (16 units of a 16-bit angle each).
            sinCos4096(static_cast<uint16_t>(static_cast<int64_t>(elapsed) * 40 * 16), &sine, &cosine);
            sprite_->scale.x = baseScaleX_ + sine / 12.0f;
        }
        if (!dismissed()) return;
        if (managerInstance && managerInstance->getGameWins(slot_) >= managerInstance->getGamesPerSet()) {
            TaskBase::kill(this);
            return;
        }
        state_ = 1;
        gravity_ = 0.5f;
        return;
    }
    case 1: {
        const float step = fallSpeed_ * s;
        drop_ += step;
        fallSpeed_ += gravity_ * s;
        // The font tips over as it falls: a quarter turn (4096 steps of the 16384-step turn)
        // at most, the sprite's 16-bit angle being four times that.
        turn_ += static_cast<int>(std::lround(s * 4096.0f)) / 32;
        if (turn_ > 4096) turn_ = 4096;
        if (sprite_) {
            sprite_->position.y += step;
            sprite_->rotation = static_cast<uint16_t>(turn_ * 4);
        }
        if (drop_ >= 1080.0f) TaskBase::kill(this);
        return;
    }
    default: return;
    }
}

} // namespace Nubi::P2P
