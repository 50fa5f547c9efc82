#pragma once

#include "presentation/TailEffectTask.h"

// The bonus trail of a bonus all clear: it flies from the all-clear font to the field's
// next-piece window; where it arrives a flash stretches out, twelve sparks fly apart and the
// bonus sound plays (when the rule's sound option lets it).

namespace Nubi::P2P {

class AllClearAddChainEffTask : public TailEffectTask {
public:
    static constexpr int kBonusSound = 55;
    static constexpr int kSparks = 12;

    explicit AllClearAddChainEffTask(TaskBase* player);

    void start(const Launch& launch) override;
    void update() override;

    bool hitStarted() const { return hitStarted_ != 0; }

private:
    void startHit();

    TaskBase* player_;
    float targetX_ = 0.0f, targetY_ = 0.0f;
    uint8_t view_ = 0;
    uint8_t hitStarted_ = 0;
};

} // namespace Nubi::P2P
