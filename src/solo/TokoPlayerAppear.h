#pragma once

#include "runtime/TaskBase.h"

#include <cstdint>

// A new endless opponent's field slides in from the right, settles with a short bounce and
// then starts to play.

namespace Nubi::Field { class NubiFieldBase; }

namespace Nubi::P2P {

class NubiField2P;

class TokoPlayerAppear : public TaskBase {
public:
    static constexpr float kStartX = 800.0f;
    static constexpr int kSlideFrames = 30;

    // A task of the field display of `slot` (a NubiField2P).
    TokoPlayerAppear(TaskBase* fieldView, int slot);

    void update() override;
    // Back to the start of the slide.
    void restart();
    // The opponent of `slot` joins the running match: it takes the human's (player 0's)
    // elapsed time and starts.
    static void startOpponent(int slot);
    // The horizontal offset (cells) of field row `row` of `rows` (from 1 at the top) for a
    // bounce angle and amplitude: 2 b cos^2(theta), b = cos(angle) x amplitude, theta running
    // from 0 at the top row to a quarter turn at the bottom.
    static float rowLean(int row, int rows, uint16_t angle, float amplitude);

    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float ax = 0.0f, ay = 0.0f;
    int32_t phase = 0;
    int32_t framesLeft = 0;
    float amplitude = 1.0f;
    uint16_t angle = 0;

    static constexpr int kQuarterTurn = 16384;

private:
    void applyOffset();
    // The Blaze field background's warp on and frame off while sliding, and back after.
    void setBlazeBackgroundSliding(bool sliding);
    // The field of the opponent sliding in, or null.
    Field::NubiFieldBase* field() const;
    NubiField2P* view_;
    int slot_;
};

} // namespace Nubi::P2P
