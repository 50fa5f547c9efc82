#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// The all-clear font of the Blaze fields: it pops in at the top of the field, throws its five
// stars and stretches away. A negative frame step (a replay played backwards) walks its states
// backwards.

namespace Nubi::P2P {

class Effect2P;
class NubiField2P;

// The font sprite of both all-clear fonts (texture 4 of the effect set), centred across the
// field view of `slot` and `rows`/144 of the field's height down; null without that view.
// The view's scale goes to localX and localY, the font's height on the screen to y.
Sprite* makeAllClearFont(TaskBase* owner, Effect2P& effects, int slot, float rows, uint8_t layer, float& localX,
                         float& localY, float& y);

class AllClearFontTask : public TaskBase {
public:
    static constexpr uint8_t kLayer = 19;
    static constexpr int kTexture = 4;

    AllClearFontTask(Effect2P& effects, TaskBase* player, int slot);

    void update() override;

    int state() const { return state_; }
    const Sprite* sprite() const { return sprite_; }
    // One step of `a` frames (the match speed times the field's time scale).
    virtual void step(float a);

protected:
    // The sprite takes the alpha and the factors.
    void applySprite();

    Sprite* sprite_ = nullptr;
    TaskBase* player_;
    int slot_;
    int state_ = 0;
    float timer_ = 0.0f;
    float factorX_ = 0.0f;
    float factorY_ = 0.0f;
    float alpha_ = 255.0f;
    float localX_ = 1.0f;
    float localY_ = 1.0f;
};

} // namespace Nubi::P2P
