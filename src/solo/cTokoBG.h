#pragma once

#include "presentation/Bg2P.h"
#include "solo/EndlessRules.h"

class Sprite;

// The endless scene's stage background: the 2-player background with one choice kept for
// every run of the scene, and, outside endless play itself, a white flash over the screen
// each time the local player's level reaches the next step.

namespace Nubi::P2P {

class cTokoBG : public Bg2P {
public:
    static constexpr int kFlashSound = 63;

    explicit cTokoBG(TaskBase* scene);
    ~cTokoBG() override;

    void update() override;
    // One frame of the level watch and its flash, for the local player's level.
    void stepFlash(bool matchRunning, int level);
    const Sprite* flashSprite() const { return flash_; }

    Endless::LevelWatch watch;

private:
    Sprite* flash_ = nullptr;
};

} // namespace Nubi::P2P
