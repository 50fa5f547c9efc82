#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

class Sprite;

// The all-clear font of the classic field: it drops in from above, waits while the field is
// still resolving its all clear, throws its five stars, swells and spins away upward.

namespace Nubi::P2P {

class Effect2P;
class NubiField2P;

class AllClearFontClassicTask : public TaskBase {
public:
    static constexpr uint8_t kLayer = 78;
    static constexpr int kTexture = 4;

    AllClearFontClassicTask(Effect2P& effects, TaskBase* player, int slot);

    void update() override;
    void step(float a);

    int state() const { return state_; }
    const Sprite* sprite() const { return sprite_; }

private:
    // Whether the field still resolves its all clear (its flag set, its state at most 8).
    bool fieldResolving() const;

    Sprite* sprite_ = nullptr;
    TaskBase* player_;
    int slot_;
    int state_ = 0;
    float timer_ = 0.0f;
    float rise_ = 0.0f;
    uint16_t spin_ = 0;
    float factorX_ = 1.0f;
    float factorY_ = 1.0f;
    float localX_ = 1.0f;
    float localY_ = 1.0f;
    float startOffset_ = 0.0f;
};

} // namespace Nubi::P2P
