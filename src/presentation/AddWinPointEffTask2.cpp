#include "presentation/AddWinPointEffTask2.h"

#include "graphic/Sprite.h"
#include "presentation/AddWinPointEffTask3.h"
#include "presentation/Effect2P.h"
#include "presentation/cNubi2P.h"
#include "presentation/NubiField2P.h"
#include "rules/VoiceGate.h"

#include <cmath>

namespace Nubi::P2P {

AddWinPointEffTask2::AddWinPointEffTask2(NubiField2P* view, ResTex* texture, const WinBase2P::Cell& star, float x, float y,
                                         int side)
    : TaskBase(6, view), view_(view), side_(side & 1)
{
    depth_ = drawListDepth[10] - drawListDepth[90];
    sprite_ = makeWinStarSprite(this, view, texture, star, kLayer, depth_, x, y);
    if (sprite_) sprite_->scale = {scale_, scale_};
}

AddWinPointEffTask2::~AddWinPointEffTask2()
{
    if (!counted_) count();
}

void AddWinPointEffTask2::count()
{
    counted_ = 1;
    if (winBase2P && winBase2P->wins[side_] < 0xFFFF) ++winBase2P->wins[side_];
    if (nubi2PScene) nubi2PScene->updateWins();
}

void AddWinPointEffTask2::update()
{
    const float s = Effect2P::speedFactor();
    if (delay_ > 0.0f) {
        delay_ -= s;
        if (delay_ > 0.0f) return;
        if (sprite_) sprite_->setVisible(true);
    }
    alpha_ = std::fmin(alpha_ + 10.625f * s, 255.0f);
    scale_ -= 4.0f * s / 24.0f;
    if (scale_ > 1.0f) {
        if (sprite_) {
            sprite_->z = depth_ > 0.0f ? std::fmax(sprite_->z - depth_ / 30.0f * s, 0.0f)
                                       : std::fmin(sprite_->z - depth_ / 30.0f * s, 0.0f);
            sprite_->scale = {scale_, scale_};
            sprite_->alpha = static_cast<uint8_t>(alpha_);
        }
        return;
    }
    if (sprite_) new AddWinPointEffTask3(view_, sprite_->mode, sprite_->position.x, sprite_->position.y, kLayer - 1);
    count();
    voicePlayGated(kWinVoice);
    TaskBase::kill(this);
}

} // namespace Nubi::P2P
