#include "presentation/MatchEndFade.h"

#include "presentation/Effect2P.h"

namespace Nubi::P2P {

MatchEndFade* matchEndFade = nullptr;

MatchEndFade* MatchEndFade::obtain(TaskBase* scene, Effect2P* effects)
{
    // A fade being killed (the match ended this frame) is not the next one.
    if (matchEndFade && !(matchEndFade->flags & TaskBase::kFlagKilled)) {
        matchEndFade->layer_ = kLayer;
        return matchEndFade;
    }
    return new MatchEndFade(scene, effects);
}

MatchEndFade::MatchEndFade(TaskBase* scene, Effect2P* effects) : TaskBase(3, scene), effects_(effects) { matchEndFade = this; }

MatchEndFade::~MatchEndFade()
{
    if (matchEndFade == this) matchEndFade = nullptr;
}

int MatchEndFade::levelAmount(int step)
{
    // 128/18 in single precision, as the overlay has always taken it: step 18 is exactly 128.
    const float perStep = 7.1111112f;
    return static_cast<int>(static_cast<float>(step) * perStep);
}

void MatchEndFade::fadeOut()
{
    active_ = 1;
    darkening_ = 1;
    level_ = 0;
}

void MatchEndFade::fadeIn()
{
    active_ = 1;
    darkening_ = 0;
    level_ = kSteps;
}

void MatchEndFade::update()
{
    if (!active_) return;
    if (darkening_) {
        if (level_ < kSteps) ++level_;
        else active_ = 0;
    } else {
        if (level_ > 0) --level_;
        else active_ = 0;
    }
    // The dispatcher may have gone with the scene's work items first.
    if (effects_ && effect2P == effects_) effects_->setFade(levelAmount(level_), layer_, -1);
}

} // namespace Nubi::P2P
