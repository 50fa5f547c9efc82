#pragma once

#include "runtime/TaskBase.h"

// A field knocked out by an attack: its view is thrown off the screen, up and out to its own
// side, over the given frames. When they are over the field, out of sight by then, is
// finished (hidden for good) and the view goes back to its place without it. A field that
// has already finished, or was never knocked out, is left as it is.

namespace Nubi::Field { class NubiFieldBase; }

namespace Nubi::P2P {

class NubiField2P;

class LoseByAttackTask : public TaskBase {
public:
    static constexpr float kGravity = 0.5f;

    // A throw of a field view lasting `frames` (none for fewer than one frame).
    LoseByAttackTask(NubiField2P* view, float frames);
    ~LoseByAttackTask() override;

    void update() override;

    float velocityX() const { return velocityX_; }
    float velocityY() const { return velocityY_; }
    float remaining() const { return remaining_; }

private:
    NubiField2P* view() const;
    Field::NubiFieldBase* field() const;

    // Weak: the view is this task's parent, and when the whole tree goes at once the parent
    // may be deleted first.
    TaskHandle view_;
    // Weak: the field thrown, as it was when the throw began (its player may go first).
    TaskHandle field_;
    float accelerationX_ = 0.0f;
    float gravity_ = kGravity;
    float velocityX_ = 0.0f;
    float velocityY_ = 0.0f;
    float remaining_ = 0.0f;
};

} // namespace Nubi::P2P
