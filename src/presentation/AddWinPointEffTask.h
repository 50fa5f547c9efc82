#pragma once

#include "presentation/WinBase2P.h"
#include "runtime/TaskBase.h"

class ResTex;
class Sprite;

// One of the six sparkles of a won game: after a delay it converges on the star that is about
// to fill, then scatters a little around it and fades.

namespace Nubi::P2P {

class NubiField2P;

class AddWinPointEffTask : public TaskBase {
public:
    static constexpr uint8_t kLayer = 54;
    static constexpr float kDelay = 30.0f;

    AddWinPointEffTask(NubiField2P* view, ResTex* texture, const WinBase2P::Cell& star, float targetX, float targetY, int index);

    void update() override;

    int state() const { return state_; }
    const Sprite* sprite() const { return sprite_; }

private:
    Sprite* sprite_ = nullptr;
    int state_ = 0;
    float delay_ = kDelay;
    float timer_ = 0.0f;
    float alpha_ = 0.0f;
    float targetX_, targetY_;
    uint16_t angle_;
    int radius_;
    float depth_;
    int index_;
};

} // namespace Nubi::P2P
